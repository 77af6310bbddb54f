// Offline play: after one visit the service worker has kept the page and the game, which then start and play
// with the network off; a new build gets a new cache.
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { PAGE_DIR, startServer, launchBrowser, openPage, step, state } = require('./support');

let server, browser;
before(async () => {
    server = await startServer();
    browser = await launchBrowser();
});
after(async () => {
    await browser?.close();
    await server?.close();
});

test('after one visit the page reloads and plays with the network off', async () => {
    const context = await browser.newContext({ viewport: { width: 1000, height: 1100 } });
    const page = await openPage(context, server.url);
    // The worker has filled its cache and controls the page.
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
    const caches = await page.evaluate(() => caches.keys());
    assert.equal(caches.length, 1);
    assert.match(caches[0], /^zenoblast-[0-9a-f]{16}$/);

    await context.setOffline(true);
    await page.reload();
    await page.waitForFunction(() => window.zenoblast && window.zenoblast.ready, null, { timeout: 30000 });
    await step(page, 30);
    await page.keyboard.press('Enter');
    await step(page, 60);
    const dump = await state(page);
    assert.equal(dump.scene, 'GameScene');
    assert.equal(dump.lives, 3);
    assert.ok(await page.evaluate(() => window.zenoblast.introFrames > 0), 'the music came from the cache');
    await context.close();
});

test('a new build replaces the kept files and drops the old cache', async () => {
    // A copy of the page to publish a "new build" into.
    const root = fs.mkdtempSync(path.join(os.tmpdir(), 'zb-site-'));
    fs.cpSync(PAGE_DIR, root, { recursive: true });
    const site = await startServer(root);
    const context = await browser.newContext({ viewport: { width: 1000, height: 1100 } });
    try {
        const page = await openPage(context, site.url);
        await page.evaluate(() => navigator.serviceWorker.ready);
        await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
        const [first] = await page.evaluate(() => caches.keys());

        // The new build: a changed page script, and the worker with the new version the build gives it.
        fs.appendFileSync(path.join(root, 'page.js'), '\nwindow.zbNewBuild = true;\n');
        const worker = path.join(root, 'sw.js');
        fs.writeFileSync(worker, fs.readFileSync(worker, 'utf8').replace(/zenoblast-[0-9a-f]{16}/, 'zenoblast-0000000000000001'));
        await page.evaluate(async () => (await navigator.serviceWorker.getRegistration()).update());
        // The new worker installs, fills its cache, takes over and drops the old one.
        let names = [];
        for (let tries = 0; tries < 100; ++tries) {
            names = await page.evaluate(() => caches.keys());
            if (names.length === 1 && names[0] === 'zenoblast-0000000000000001')
                break;
            await page.waitForTimeout(200);
        }
        assert.deepEqual(names, ['zenoblast-0000000000000001']);
        assert.notEqual(first, 'zenoblast-0000000000000001');
        await page.reload();
        await page.waitForFunction(() => window.zenoblast && window.zenoblast.ready, null, { timeout: 30000 });
        assert.equal(await page.evaluate(() => window.zbNewBuild), true);
    } finally {
        await context.close();
        await site.close();
        fs.rmSync(root, { recursive: true, force: true });
    }
});

test('the worker keeps every file the game needs, under a version of this build', async () => {
    const worker = fs.readFileSync(path.join(PAGE_DIR, 'sw.js'), 'utf8');
    assert.doesNotMatch(worker, /@ZB_/, 'the build filled in the version and the files');
    for (const file of ['index.html', 'page.js', 'zenoblast.js', 'zenoblast.wasm', 'audio_worklet.js',
        'fonts/hyperspace.ttf', 'fonts/dejavu-sans.ttf', 'music/intro.mp3', 'backdrop.png', 'logo.png', 'icon.png'])
        assert.ok(worker.includes(`'${file}'`), file + ' is kept');
    const manifest = JSON.parse(fs.readFileSync(path.join(PAGE_DIR, 'manifest.json'), 'utf8'));
    assert.equal(manifest.display, 'standalone');
    assert.ok(fs.existsSync(path.join(PAGE_DIR, manifest.icons[0].src)));
});
