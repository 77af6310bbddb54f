// The game on the player's screen: the field in view at common window sizes, a canvas drawn at the screen's pixel
// density, full screen, and the touch layout held sideways.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { DESKTOP, useBrowser, newPage, step, state, startGame, boxOf } = require('./support');
const { decodePng, litFraction, doubledShare, stripeContrast, stretchedColumns } = require('./pixels');

const env = useBrowser();

// The canvas on screen (CSS pixels), its buffer and the window.
async function canvasBox(page) {
    const box = await boxOf(page, '#game-canvas');
    return {
        ...box,
        ...(await page.$eval('#game-canvas', (canvas) => ({
            bufferWidth: canvas.width,
            bufferHeight: canvas.height,
            innerWidth: window.innerWidth,
            innerHeight: window.innerHeight,
        }))),
    };
}

test('when a game starts the whole field is in view, at its natural size where it fits', async () => {
    const cases = [
        // A laptop: the natural size fits the height, but header above it pushes the fighter below the fold.
        { viewport: { width: 1366, height: 768 }, size: [768, 672] },
        // Lower than the game: fitted to the height.
        { viewport: { width: 1280, height: 600 }, size: [685, 600] },
        // Narrower than the game: fitted to the width.
        { viewport: { width: 700, height: 900 }, size: [700, 612] },
    ];
    for (const { viewport, size } of cases) {
        const { context, page } = await newPage(env, { screen: { viewport } });
        const name = `${viewport.width} x ${viewport.height}`;
        let box = await canvasBox(page);
        assert.deepEqual([Math.round(box.width), Math.round(box.height)], size, name);
        // The player has scrolled down to read the footer before starting.
        await page.evaluate(() => document.body.scrollTo(0, document.body.scrollHeight));
        await startGame(page);
        // (Layout places the canvas at fractions of a pixel, scrolling moves by whole ones.)
        await page.waitForFunction(() => {
            const r = document.getElementById('game-canvas').getBoundingClientRect();
            return r.top > -1 && r.bottom < window.innerHeight + 1;
        });
        box = await canvasBox(page);
        const fighterY = box.top + ((await state(page)).player.y * box.height) / 672;
        assert.ok(fighterY > 0 && fighterY < box.innerHeight, `${name}: the fighter is at page y ${fighterY}`);
        await context.close();
    }
});

test('the canvas is drawn at the screen pixel density, not stretched from a smaller picture', async () => {
    for (const ratio of [1, 2, 3]) {
        const { context, page } = await newPage(env, { screen: { ...DESKTOP, deviceScaleFactor: ratio } });
        await startGame(page);
        const box = await canvasBox(page);
        assert.deepEqual([box.bufferWidth, box.bufferHeight], [768 * ratio, 672 * ratio], `ratio ${ratio}`);
        // The screenshot has one pixel per device pixel. Stretched by nearest pixel, runs of `ratio` pixels would
        // all be equal; drawn at the full density, a glowing line changes from one device pixel to the next.
        const shot = await page.locator('#game-canvas').screenshot();
        assert.ok(litFraction(shot) > 0.002, `ratio ${ratio}: the game draws`);
        if (ratio > 1) {
            const share = doubledShare(shot, ratio);
            assert.ok(share < 0.6, `ratio ${ratio}: ${share} of the lit runs are flat`);
        }
        await context.close();
    }
});

test('at a ratio of 2 and 3 the CRT display keeps its one-pixel stripes one device pixel wide', async () => {
    // The CRT display's aperture grille gives each output column in turn a red, green and blue cast: stripes one
    // pixel of the overlay's output wide. Drawn into a buffer of the displayed size times the ratio, each stays one
    // device pixel wide on screen; a buffer of CSS pixels stretched by nearest pixel would show it 2 or 3 wide.
    const cases = [
        { ratio: 2, viewport: { width: 1000, height: 1100 } }, // natural 768 x 672
        { ratio: 3, viewport: { width: 1000, height: 1100 } },
        { ratio: 2, viewport: { width: 1280, height: 600 } }, // fitted to 685 x 600
        { ratio: 3, viewport: { width: 1280, height: 600 } },
    ];
    for (const { ratio, viewport } of cases) {
        const name = `${viewport.width} x ${viewport.height} at ratio ${ratio}`;
        const { context, page } = await newPage(env, {
            screen: { viewport, deviceScaleFactor: ratio },
            init: () => window.localStorage.setItem('zenoblast-display-mode', 'crt'),
        });
        await startGame(page);
        const box = await canvasBox(page);
        assert.deepEqual([box.bufferWidth, box.bufferHeight], [Math.round(box.width * ratio), Math.round(box.height * ratio)], name);
        const shot = decodePng(await page.locator('#game-canvas').screenshot());
        // One screenshot pixel per device pixel (the clip takes in the whole CSS pixels the canvas's edges touch).
        const slack = 2 * ratio;
        assert.ok(Math.abs(shot.width - box.bufferWidth) <= slack && Math.abs(shot.height - box.bufferHeight) <= slack,
            `${name}: ${shot.width} x ${shot.height}`);
        const sharp = stripeContrast(shot, 3 * ratio);
        assert.ok(sharp.count > 20000, `${name}: ${sharp.count} lit pixels to measure`);
        const figures = (c) => `neighbours ${c.adjacent.toFixed(4)}, three apart ${c.third.toFixed(4)}`;
        assert.ok(sharp.ratio > 2, `${name}: ${figures(sharp)}`);
        // The same picture stretched from 1/ratio of its width, as a nearest-pixel stretch would show it, fails.
        const blocky = stripeContrast(stretchedColumns(shot, ratio), 3 * ratio);
        assert.ok(blocky.ratio < 1, `${name}, stretched: ${figures(blocky)}`);
        await context.close();
    }
});

test('the buffer follows a resize of the window', async () => {
    const { context, page } = await newPage(env, { screen: { ...DESKTOP, deviceScaleFactor: 2 } });
    await page.setViewportSize({ width: 900, height: 500 });
    await page.waitForFunction(() => document.getElementById('game-canvas').height === 1000);
    const box = await canvasBox(page);
    assert.deepEqual([Math.round(box.width), Math.round(box.height)], [571, 500]);
    assert.equal(box.bufferWidth, 1142);
    await context.close();
});

test('F enters full screen with the fitted game and the hint; Escape leaves it without pausing', async () => {
    const { context, page } = await newPage(env, { screen: { viewport: { width: 1440, height: 900 } } });
    await startGame(page);
    await page.keyboard.press('f');
    await page.waitForFunction(() => window.zenoblast.fullScreen);
    assert.match(await page.evaluate(() => document.body.className), /fullscreen-mode/);
    const box = await canvasBox(page);
    assert.deepEqual([Math.round(box.width), Math.round(box.height)], [1029, 900]);
    assert.ok(Math.abs(box.left + box.width / 2 - 720) < 1 && Math.abs(box.top) < 1, 'centred');
    assert.ok(await page.isVisible('#fs-hint'));
    assert.equal(await page.textContent('#fs-hint'), 'Press ESC to leave full screen');
    for (const id of ['web-header', 'web-footer', 'shader-toggle'])
        assert.equal(await page.isVisible('#' + id), false, id + ' is hidden');

    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !window.zenoblast.fullScreen);
    await step(page, 2);
    assert.equal((await state(page)).paused, false, 'Escape in full screen does not pause');
    assert.doesNotMatch(await page.evaluate(() => document.body.className), /fullscreen-mode/);
    assert.equal(await page.isVisible('#fs-hint'), false);
    const back = await canvasBox(page);
    assert.deepEqual([Math.round(back.width), Math.round(back.height)], [768, 672]);

    // A double click on the game goes full screen too; outside it Escape pauses as ever.
    await page.dblclick('#game-canvas');
    await page.waitForFunction(() => window.zenoblast.fullScreen);
    await page.evaluate(() => document.exitFullscreen());
    await page.waitForFunction(() => !window.zenoblast.fullScreen);
    await page.keyboard.press('Escape');
    await step(page, 2);
    assert.equal((await state(page)).paused, true);
    await context.close();
});

test('a touch screen held sideways shows the game at the window height with the controls beside it', async () => {
    const cases = [
        { name: 'tablet', viewport: { width: 1024, height: 768 } },
        { name: 'phone', viewport: { width: 844, height: 390 } },
    ];
    for (const { name, viewport } of cases) {
        const { context, page } = await newPage(env, { screen: { viewport, hasTouch: true, isMobile: true } });
        const box = await canvasBox(page);
        assert.ok(Math.abs(box.height - viewport.height) < 1 && Math.abs(box.top) < 1, `${name}: height ${box.height}`);
        assert.ok(Math.abs(box.width - (viewport.height * 8) / 7) < 1, `${name}: width ${box.width}`);
        const rect = (id) => boxOf(page, '#' + id);
        const swipe = await rect('touch-swipe'), fire = await rect('touch-fire');
        assert.ok(swipe.right <= box.left && swipe.left >= 0, `${name}: the steering pad is left of the game`);
        assert.ok(fire.left >= box.right && fire.right <= viewport.width, `${name}: FIRE is right of the game`);
        for (const id of ['touch-display', 'touch-pause', 'touch-sound']) {
            const zone = await rect(id);
            assert.ok(zone.width > 0 && (zone.right <= box.left || zone.left >= box.right), `${name}: ${id} beside the game`);
        }
        await step(page, 30);
        assert.ok(litFraction(await page.locator('#game-canvas').screenshot()) > 0.002, `${name}: the game draws`);
        await context.close();
    }
});

test('a double tap on the game goes full screen on a touch screen, and the touch controls stay', async () => {
    const screen = { viewport: { width: 844, height: 390 }, hasTouch: true, isMobile: true };
    const { context, page } = await newPage(env, { screen });
    const cdp = await context.newCDPSession(page);
    const box = await canvasBox(page);
    const point = { x: box.left + box.width / 2, y: box.top + box.height / 2, id: 1 };
    const tap = async () => {
        await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [point] });
        await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    };
    await tap();
    await tap();
    await page.waitForFunction(() => window.zenoblast.fullScreen);
    assert.doesNotMatch(await page.evaluate(() => document.body.className), /fullscreen-mode/);
    for (const id of ['touch-swipe', 'touch-fire', 'touch-pause'])
        assert.ok(await page.isVisible('#' + id), id + ' stays');
    await context.close();
});
