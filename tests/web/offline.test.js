// Offline play: after one visit the service worker has kept the page and the game, which then start and play
// with the network off; a new build gets a new cache.
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { PAGE_DIR, startServer, useBrowser, waitReady, newPage, startGame, state, hooks } = require('./support');

const env = useBrowser();

test('after one visit the page reloads and plays with the network off', async () => {
    const { context, page } = await newPage(env);
    // The worker has filled its cache and controls the page.
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
    const caches = await page.evaluate(() => caches.keys());
    assert.equal(caches.length, 1);
    assert.match(caches[0], /^zenoblast-[0-9a-f]{16}$/);

    await context.setOffline(true);
    await page.reload();
    await waitReady(page);
    await startGame(page);
    assert.equal((await state(page)).lives, 3);
    assert.ok((await hooks.introFrames(page)) > 0, 'the music came from the cache');
    await context.close();
});

test('a new build replaces the kept files and drops the old cache', async () => {
    // A copy of the page to publish a "new build" into.
    const root = fs.mkdtempSync(path.join(os.tmpdir(), 'zb-site-'));
    fs.cpSync(PAGE_DIR, root, { recursive: true });
    const site = await startServer(root);
    const { context, page } = await newPage(env, { url: site.url });
    try {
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
        await waitReady(page);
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
        'fonts/hyperspace.ttf', 'fonts/dejavu-sans.ttf', 'music/intro.mp3', 'backdrop.png', 'logo.png', 'icon.png',
        'favicon.ico'])
        assert.ok(worker.includes(`'${file}'`), file + ' is kept');
    const manifest = JSON.parse(fs.readFileSync(path.join(PAGE_DIR, 'manifest.json'), 'utf8'));
    assert.equal(manifest.display, 'standalone');
    assert.ok(fs.existsSync(path.join(PAGE_DIR, manifest.icons[0].src)));
});
