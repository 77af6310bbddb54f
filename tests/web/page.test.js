// The page outside the shell, without touch: the web layout, the game under real key events, the display-mode
// buttons and the stored mode, and the ship viewer query.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { DESKTOP, useBrowser, waitReady, newPage, step, state, hooks } = require('./support');
const { litFraction } = require('./pixels');

const env = useBrowser();

test('the web layout shows header, game, buttons and footer, and the title screen draws', async () => {
    const { context, page } = await newPage(env);
    assert.equal(await page.evaluate(() => document.body.className), 'web-mode');
    for (const id of ['web-header', 'game-container', 'shader-toggle', 'web-footer'])
        assert.ok(await page.isVisible('#' + id), id + ' is shown');
    assert.equal(await page.isVisible('#mobile-cabinet'), false);
    await step(page, 60);
    assert.equal((await state(page)).scene, 'TitleScene');
    const canvas = await page.locator('#game-canvas').screenshot();
    assert.ok(litFraction(canvas) > 0.005, 'the title screen lights the canvas');
    await context.close();
});

test('Space starts a game and the arrows move the fighter', async () => {
    const { context, page } = await newPage(env);
    // The title takes a start only after its 0.3 s cooldown.
    await step(page, 30);
    await page.keyboard.press('Space');
    await step(page, 5);
    let dump = await state(page);
    assert.equal(dump.scene, 'GameScene');
    await step(page, 120);
    const cases = [
        { key: 'ArrowLeft', sign: -1 },
        { key: 'ArrowRight', sign: 1 },
    ];
    for (const { key, sign } of cases) {
        const x0 = (await state(page)).player.x;
        await page.keyboard.down(key);
        await step(page, 20);
        await page.keyboard.up(key);
        const x1 = (await state(page)).player.x;
        assert.ok(sign * (x1 - x0) > 20, `${key} moves the fighter from ${x0} (now ${x1})`);
    }
    await context.close();
});

test('the buttons mark and switch the display mode, and the choice survives a reload', async () => {
    const { context, page } = await newPage(env);
    const active = () => page.$$eval('#shader-toggle button.active', (buttons) => buttons.map((b) => b.dataset.shader));
    assert.deepEqual(await active(), ['vector']);
    for (const mode of ['crt', 'vector', 'crt']) {
        await page.click(`#shader-toggle button[data-shader="${mode}"]`);
        assert.deepEqual(await active(), [mode]);
        assert.equal(await hooks.shaderName(page), mode);
        assert.equal((await state(page)).store['zenoblast-display-mode'], mode);
    }
    await page.reload();
    await waitReady(page);
    assert.deepEqual(await active(), ['crt']);
    await step(page, 10);
    assert.equal(await hooks.shaderName(page), 'crt');
    await context.close();
});

test('"ships" as a query key starts the ship viewer first, and Escape leaves it for the title', async () => {
    const cases = [
        { query: '?stepped&ships', scene: 'ShipViewerScene' },
        { query: '?ships=1&stepped', scene: 'ShipViewerScene' },
        { query: '?stepped&view=allships', scene: 'TitleScene' },
        { query: '?stepped&utm_campaign=partnerships', scene: 'TitleScene' },
        { query: '?stepped&ship', scene: 'TitleScene' },
    ];
    for (const { query, scene } of cases) {
        const { context, page } = await newPage(env, { query });
        await step(page, 5);
        assert.equal((await state(page)).scene, scene, query);
        if (scene === 'ShipViewerScene') {
            await page.keyboard.press('Escape');
            await step(page, 5);
            assert.equal((await state(page)).scene, 'TitleScene', query + ', then Escape');
        }
        await context.close();
    }
});

test('the vector display turns light by itself when frames keep coming late, unless its level is pinned', async () => {
    // Frames 40 ms apart are late for a 60 Hz display; 16.7 ms apart they are on time.
    // The automatic level decides on the last 60 frames; a pinned light level shows as soon as the display exists.
    const cases = [
        { query: '?stepped', dtMs: 40, frames: 50, light: true },
        { query: '?stepped', dtMs: 1000 / 60, frames: 50, light: false },
        { query: '?stepped&quality=full', dtMs: 40, frames: 50, light: false },
        { query: '?stepped&quality=light', dtMs: 1000 / 60, frames: 10, light: true },
    ];
    for (const { query, dtMs, frames, light } of cases) {
        const { context, page } = await newPage(env, { query });
        // One picture per step, so the display sees every frame's time.
        await page.evaluate(([n, dt]) => {
            for (let i = 0; i < n; ++i)
                window.zenoblast.step(1, dt);
        }, [frames, dtMs]);
        assert.equal(await hooks.lightDisplay(page), light, `${query} at ${dtMs} ms`);
        await context.close();
    }
});

test('inside the desktop shell the page takes the desktop layout, or the cabinet on a touch screen', async () => {
    const cases = [
        {
            touch: false,
            body: '',
            shown: ['game-container'],
            hidden: ['web-header', 'shader-toggle', 'web-footer', 'mobile-cabinet'],
        },
        {
            touch: true,
            body: 'mobile-mode',
            shown: ['mobile-cabinet'],
            hidden: ['web-header', 'shader-toggle', 'web-footer', 'game-container'],
        },
    ];
    for (const { touch, body, shown, hidden } of cases) {
        // The shell puts its bridge on the page before the page's own code runs.
        const { context, page } = await newPage(env, {
            screen: { ...DESKTOP, hasTouch: touch },
            init: () => {
                window.zenoblastShell = {};
            },
        });
        assert.equal(await page.evaluate(() => document.body.className), body);
        for (const id of shown)
            assert.ok(await page.isVisible('#' + id), `${id} is shown (touch ${touch})`);
        for (const id of hidden)
            assert.equal(await page.isVisible('#' + id), false, `${id} is hidden (touch ${touch})`);
        await step(page, 5);
        assert.equal((await state(page)).scene, 'TitleScene');
        await context.close();
    }
});

test('a stored best the browser refuses to read is kept after a game, not taken for no score', async () => {
    const init = () => {
        window.localStorage.setItem('zenoblast-highscore', '90000');
        const realGet = Storage.prototype.getItem;
        window.realStoredBest = () => realGet.call(window.localStorage, 'zenoblast-highscore');
        Storage.prototype.getItem = function (key) {
            if (key === 'zenoblast-highscore')
                throw new DOMException('the storage is not available', 'SecurityError');
            return realGet.call(this, key);
        };
    };
    const { context, page } = await newPage(env, { init });
    await step(page, 30);
    await page.keyboard.press('Space');
    await step(page, 5);
    assert.equal((await state(page)).scene, 'GameScene');
    // Taps of fire for half a minute score a little; the undefended fighters are lost after that.
    for (let i = 0; i < 110; ++i) {
        await page.keyboard.down('Space');
        await step(page, 4);
        await page.keyboard.up('Space');
        await step(page, 12);
    }
    let dump = await state(page);
    for (let i = 0; i < 400 && !dump.gameOver; ++i) {
        await step(page, 60);
        dump = await state(page);
    }
    assert.ok(dump.gameOver, 'the game ended');
    assert.ok(dump.score > 0, 'the game scored');
    assert.equal(await page.evaluate(() => window.realStoredBest()), '90000');
    assert.ok(page.messages.some((m) => m.includes('cannot read "zenoblast-highscore"')), page.messages.join('\n'));
    await context.close();
});
