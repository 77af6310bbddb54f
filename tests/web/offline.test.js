// Offline play: after one visit the service worker has kept the page and the game, which then start and play
// with the network off; a new build gets a new cache.
'use strict';

const fs = require('node:fs');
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
