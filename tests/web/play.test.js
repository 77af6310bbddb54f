// Playing on the page as on the desktop: the lives in the HUD, the keypad's Enter and other keys on the title, the
// sound key, the pause when the page is hidden, gamepads, and the download the footer offers.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { PAGE_DIR, DESKTOP, useBrowser, waitReady, openPage, newPage, step, state, startGame, hooks } = require('./support');
const { litFractionIn } = require('./pixels');

const env = useBrowser();

test('the HUD shows a diamond for each life', async () => {
    // The lives line is right-aligned at x 748, y 8: its diamonds are its last 70 px. Without the fallback font
    // the line is "SHIPS " alone and that strip stays dark.
    const cases = [
        { name: 'font served', block: false, lit: (f) => f > 0.05 },
        { name: 'font missing', block: true, lit: (f) => f < 0.01 },
    ];
    for (const { name, block, lit } of cases) {
        const context = await env.browser.newContext(DESKTOP);
        if (block)
            await context.route('**/fonts/dejavu-sans.ttf', (route) => route.fulfill({ status: 404 }));
        const page = await openPage(context, env.server.url, '?stepped&overlay=off');
        await startGame(page);
        assert.equal((await state(page)).lives, 3);
        const shot = await page.locator('#game-canvas').screenshot();
        const fraction = litFractionIn(shot, 678, 8, 748, 44);
        assert.ok(lit(fraction), `${name}: ${fraction} of the diamonds' strip is lit`);
        await context.close();
    }
});

test('on the title only Enter and Space start a game, and every key holds off the demo', async () => {
    const cases = [
        { key: 'Enter', scene: 'GameScene' },
        { key: 'Space', scene: 'GameScene' },
        { key: 'NumpadEnter', scene: 'TitleScene' },
        { key: 'KeyQ', scene: 'TitleScene' },
        { key: 'Tab', scene: 'TitleScene' },
    ];
    for (const { key, scene } of cases) {
        const { context, page } = await newPage(env);
        // 7 s idle, well into the idle count (the demo comes at 11.5 s).
        await step(page, 420);
        const before = (await state(page)).title.idleTimer;
        assert.ok(before > 3, `${key}: idle ${before}`);
        await page.keyboard.press(key);
        await step(page, 5);
        const dump = await state(page);
        assert.equal(dump.scene, scene, key);
        if (scene === 'TitleScene') {
            assert.ok(dump.title.idleTimer < 0.2, `${key} resets the idle count (${dump.title.idleTimer})`);
            // Another 6 s: without the key the demo would have started by now.
            await step(page, 360);
            assert.equal((await state(page)).scene, 'TitleScene', `${key} held off the demo`);
        }
        await context.close();
    }
});

test('M turns the sound off and on, and the choice is stored', async () => {
    const { context, page } = await newPage(env);
    await step(page, 10);
    assert.equal(await hooks.soundOn(page), true);
    for (const want of ['off', 'on', 'off']) {
        await page.keyboard.press('m');
        await step(page, 1);
        assert.equal((await state(page)).store['zenoblast-sound'], want);
        assert.equal(await hooks.soundOn(page), want === 'on');
    }
    await page.reload();
    await waitReady(page);
    assert.equal(await hooks.soundOn(page), false);
    assert.match(await page.textContent('#web-controls'), /M: sound/);
    await context.close();
});

test('a game pauses when the page is hidden or loses the focus', async () => {
    const cases = [
        {
            name: 'hidden',
            leave: () => {
                Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
                document.dispatchEvent(new Event('visibilitychange'));
            },
        },
        { name: 'blurred', leave: () => window.dispatchEvent(new FocusEvent('blur')) },
    ];
    for (const { name, leave } of cases) {
        const { context, page } = await newPage(env);
        await startGame(page);
        await page.evaluate(leave);
        await step(page, 2);
        assert.equal((await state(page)).paused, true, name);
        await context.close();
    }
});

// A stand-in for navigator.getGamepads: pads whose buttons and stick the test sets.
function gamepadShim() {
    const pads = [];
    window.testPads = {
        plug(index) {
            pads[index] = {
                id: 'test pad ' + index,
                index,
                connected: true,
                mapping: 'standard',
                timestamp: 0,
                axes: [0, 0, 0, 0],
                buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })),
            };
        },
        unplug(index) {
            pads[index] = null;
        },
        press(index, button, down) {
            const b = pads[index].buttons[button];
            b.pressed = down;
            b.value = down ? 1 : 0;
            pads[index].timestamp += 1;
        },
        stick(index, x, y) {
            pads[index].axes[0] = x;
            pads[index].axes[1] = y;
            pads[index].timestamp += 1;
        },
    };
    navigator.getGamepads = () => pads.slice();
}

test('gamepads steer, fire, start and pause, several at once and plugged in at any time', async () => {
    const { context, page } = await newPage(env, { init: gamepadShim });
    const pads = (call, arg) => page.evaluate(call, arg);
    await step(page, 30);
    // A pad plugged in after the start: Start starts a game.
    await pads(() => window.testPads.plug(0));
    await pads(() => window.testPads.press(0, 9, true));
    await step(page, 2);
    await pads(() => window.testPads.press(0, 9, false));
    await step(page, 60);
    assert.equal((await state(page)).scene, 'GameScene');

    // Steering: the d-pad and the left stick of either pad.
    await pads(() => window.testPads.plug(1));
    const cases = [
        { name: 'first pad d-pad left', down: () => window.testPads.press(0, 14, true), up: () => window.testPads.press(0, 14, false), sign: -1 },
        { name: 'first pad d-pad right', down: () => window.testPads.press(0, 15, true), up: () => window.testPads.press(0, 15, false), sign: 1 },
        { name: 'second pad stick left', down: () => window.testPads.stick(1, -1, 0), up: () => window.testPads.stick(1, 0, 0), sign: -1 },
        { name: 'second pad stick right', down: () => window.testPads.stick(1, 0.9, 0.1), up: () => window.testPads.stick(1, 0, 0), sign: 1 },
    ];
    for (const { name, down, up, sign } of cases) {
        const x0 = (await state(page)).player.x;
        await pads(down);
        await step(page, 20);
        await pads(up);
        await step(page, 1);
        const x1 = (await state(page)).player.x;
        assert.ok(sign * (x1 - x0) > 20, `${name} moves the fighter from ${x0} (now ${x1})`);
    }

    // Firing: the bottom and the left face buttons.
    for (const button of [0, 2]) {
        const shots = (await state(page)).stats.shotsFired;
        await pads((b) => window.testPads.press(1, b, true), button);
        await step(page, 3);
        await pads((b) => window.testPads.press(1, b, false), button);
        await step(page, 30);
        assert.ok((await state(page)).stats.shotsFired > shots, `button ${button} fires`);
    }

    // Start pauses a game; a pad unplugged while holding a direction lets it go.
    await pads(() => window.testPads.press(1, 9, true));
    await step(page, 2);
    await pads(() => window.testPads.press(1, 9, false));
    await step(page, 2);
    assert.equal((await state(page)).paused, true);

    // While a replay plays a pad controls it instead of its game: Start pauses it, B leaves it.
    await page.keyboard.press('KeyQ');
    await step(page, 30);
    assert.equal((await state(page)).scene, 'TitleScene');
    assert.ok(await page.evaluate(() => window.zenoblast.playReplay(window.zenoblast.lastReplay())));
    await step(page, 30);
    assert.equal((await state(page)).replay?.source, 'file');
    const playing = (await state(page)).replay.frame;
    await pads(() => window.testPads.press(0, 9, true));
    await step(page, 2);
    await pads(() => window.testPads.press(0, 9, false));
    await step(page, 20);
    const paused = await state(page);
    assert.ok(paused.replay.frame > playing, 'the replay ran before the pause');
    await step(page, 20);
    assert.equal((await state(page)).replay.frame, paused.replay.frame, 'Start paused the replay');
    await pads(() => window.testPads.press(1, 1, true));
    await step(page, 2);
    await pads(() => window.testPads.press(1, 1, false));
    await step(page, 10);
    const left = await state(page);
    assert.equal(left.scene, 'TitleScene', 'B left the replay');
    assert.equal(left.replay ?? null, null);
    await context.close();
});

test('the download button offers the desktop package, shown only when the page has it', async () => {
    const { context, page } = await newPage(env);
    const link = await page.$eval('#download', (a) => ({ text: a.textContent, href: a.getAttribute('href') }));
    assert.equal(link.text, 'DOWNLOAD FOR LINUX');
    assert.match(link.href, /^zenoblast_\d+\.\d+\.\d+_amd64\.deb$/);
    const built = fs.existsSync(path.join(PAGE_DIR, link.href));
    await page.waitForFunction((shown) => document.getElementById('download').hidden === !shown, built);
    if (built) {
        const response = await page.request.get(env.server.url + link.href);
        assert.equal(response.status(), 200);
    }
    assert.match(await page.getAttribute('meta[name="description"]', 'content'), /download for Linux/);
    await context.close();
});

test('the served folder holds what the page serves and nothing else, with a favicon', async () => {
    // Every file in it is one the worker keeps for offline play, the worker itself, the package the download
    // button offers or the desktop metainfo's screenshots; so nothing of the build (CMake's files, the compile
    // commands) is ever served.
    const worker = fs.readFileSync(path.join(PAGE_DIR, 'sw.js'), 'utf8');
    const kept = [...worker.matchAll(/^ {4}'([^']+)',$/gm)].map((m) => m[1]).filter((name) => name !== './');
    assert.ok(kept.includes('index.html') && kept.includes('zenoblast.wasm'), `the worker keeps ${kept}`);
    const files = fs.readdirSync(PAGE_DIR, { recursive: true, withFileTypes: true })
        .filter((entry) => entry.isFile())
        .map((entry) => path.relative(PAGE_DIR, path.join(entry.path ?? entry.parentPath, entry.name)).split(path.sep).join('/'));
    const { context, page } = await newPage(env);
    const download = await page.getAttribute('#download', 'href');
    const screenshot = /^screenshots\/(title|game|crt)\.png$/;
    const stray = files.filter((name) => !kept.includes(name) && name !== 'sw.js' && name !== download
        && !screenshot.test(name));
    assert.deepEqual(stray, []);
    for (const name of kept)
        assert.ok(files.includes(name), name + ' is there');

    // The favicon the browser's tab shows: a small icon file, not the 1024 px picture.
    const href = await page.getAttribute('link[rel="icon"]', 'href');
    assert.equal(href, 'favicon.ico');
    assert.ok(kept.includes(href), 'kept for offline play');
    const icon = await page.request.get(env.server.url + href);
    assert.equal(icon.status(), 200);
    const body = await icon.body();
    assert.deepEqual([body.readUInt16LE(0), body.readUInt16LE(2)], [0, 1], 'an ICO file');
    const sizes = Array.from({ length: body.readUInt16LE(4) }, (_, i) => body[6 + 16 * i]);
    assert.deepEqual(sizes, [16, 32, 48]);
    assert.ok(body.length < 16 * 1024, `${body.length} bytes`);
    await context.close();
});
