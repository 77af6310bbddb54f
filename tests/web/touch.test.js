// The page on a touch screen: the cabinet layout, and each touch zone driven by real touch events (a CDP session
// for several fingers at once).
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useBrowser, newPage, step, state, boxOf, hooks } = require('./support');
const { litFraction } = require('./pixels');

const PHONE = { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true, deviceScaleFactor: 1 };

const env = useBrowser();

async function newTouchPage(options = PHONE) {
    const { context, page } = await newPage(env, { screen: options });
    const cdp = await context.newCDPSession(page);
    return { context, page, cdp };
}

function zoneRect(page, id) {
    return boxOf(page, '#' + id);
}

function centre(rect) {
    return { x: (rect.left + rect.right) / 2, y: (rect.top + rect.bottom) / 2 };
}

// One touch event with every finger that is down on the screen; CDP derives which ones started, moved or ended.
async function touch(cdp, type, points) {
    await cdp.send('Input.dispatchTouchEvent', {
        type,
        touchPoints: points.map((p) => ({ x: p.x, y: p.y, id: p.id, radiusX: 1, radiusY: 1, force: 1 })),
    });
}

async function keyEvents(page) {
    return page.evaluate(() => window.zenoblast.keyEvents.map((e) => e.type + ' ' + e.code));
}

test('a touch screen shows the cabinet with the game in its screen', async () => {
    const { context, page } = await newTouchPage();
    assert.equal(await page.evaluate(() => document.body.className), 'mobile-mode');
    assert.ok(await page.isVisible('#mobile-cabinet'));
    for (const id of ['game-container', 'shader-toggle', 'web-header', 'web-footer'])
        assert.equal(await page.isVisible('#' + id), false, id + ' is hidden');
    assert.equal(await page.$eval('#game-canvas', (c) => c.parentElement.id), 'cabinet-screen');
    // The cabinet fills the phone's width; the screen region sits at its tabled place.
    const cabinet = await zoneRect(page, 'mobile-cabinet');
    const screen = await zoneRect(page, 'cabinet-screen');
    assert.equal(Math.round(cabinet.width), 390);
    assert.ok(Math.abs(cabinet.height - (390 * 2752) / 1536) < 1);
    assert.ok(Math.abs(screen.left - cabinet.left - 0.036 * cabinet.width) < 1);
    assert.ok(Math.abs(screen.width - 0.928 * cabinet.width) < 1);
    await step(page, 60);
    const shot = await page.locator('#cabinet-screen').screenshot();
    assert.ok(litFraction(shot) > 0.005, 'the title screen lights the cabinet screen');
    await context.close();
});

test('on an upright tablet the cabinet is as tall as the window', async () => {
    const { context, page } = await newTouchPage({ ...PHONE, viewport: { width: 768, height: 1024 } });
    const cabinet = await zoneRect(page, 'mobile-cabinet');
    assert.equal(Math.round(cabinet.height), 1024);
    assert.ok(Math.abs(cabinet.width - (1024 * 1536) / 2752) < 1);
    await context.close();
});

test('the display, pause and sound zones carry their names; the sound zone toggles the sound', async () => {
    const { context, page, cdp } = await newTouchPage();
    for (const [id, label] of [['touch-display', 'DISPLAY'], ['touch-pause', 'PAUSE'], ['touch-sound', 'SOUND']]) {
        assert.equal(await page.textContent(`#${id} .zone-label`), label);
        assert.ok(await page.isVisible(`#${id} .zone-label`), label + ' is shown');
    }
    const sound = centre(await zoneRect(page, 'touch-sound'));
    for (const want of ['off', 'on']) {
        await touch(cdp, 'touchStart', [{ ...sound, id: 1 }]);
        await touch(cdp, 'touchEnd', [{ ...sound, id: 1 }]);
        await step(page, 1);
        assert.equal((await state(page)).store['zenoblast-sound'], want);
        await page.waitForFunction((off) => document.getElementById('touch-sound').classList.contains('off') === off, want === 'off');
    }
    await context.close();
});

test('two fingers on the fire zone press Space twice and release it once', async () => {
    const { context, page, cdp } = await newTouchPage();
    // The title takes a start only after its 0.3 s cooldown.
    await step(page, 30);
    const fire = centre(await zoneRect(page, 'touch-fire'));
    const a = { x: fire.x - 10, y: fire.y, id: 1 };
    const b = { x: fire.x + 10, y: fire.y, id: 2 };
    await touch(cdp, 'touchStart', [a]);
    assert.ok(await page.$eval('#touch-fire', (z) => z.classList.contains('held')));
    await touch(cdp, 'touchStart', [a, b]);
    await touch(cdp, 'touchEnd', [b]);
    assert.deepEqual(await keyEvents(page), ['keydown Space', 'keydown Space']);
    await touch(cdp, 'touchEnd', []);
    assert.deepEqual(await keyEvents(page), ['keydown Space', 'keydown Space', 'keyup Space']);
    assert.equal(await page.$eval('#touch-fire', (z) => z.classList.contains('held')), false);
    // On the title screen a press starts the game.
    await step(page, 5);
    assert.equal((await state(page)).scene, 'GameScene');
    await context.close();
});

test('a finger lifting from the fire zone lets go of nothing the keyboard holds, nor the other way round', async () => {
    const { context, page, cdp } = await newTouchPage();
    await step(page, 30);
    const fire = centre(await zoneRect(page, 'touch-fire'));
    const finger = { x: fire.x, y: fire.y, id: 1 };
    const spaceHeld = async () => (await state(page)).keysHeld.includes(32);
    await page.keyboard.down('Space');
    await touch(cdp, 'touchStart', [finger]);
    await touch(cdp, 'touchEnd', []);
    assert.equal(await spaceHeld(), true, 'the finger let go of the key the keyboard holds');
    await page.keyboard.up('Space');
    assert.equal(await spaceHeld(), false);

    await touch(cdp, 'touchStart', [finger]);
    await page.keyboard.down('Space');
    await page.keyboard.up('Space');
    assert.equal(await spaceHeld(), true, 'the keyboard let go of the key the finger holds');
    await touch(cdp, 'touchEnd', []);
    assert.equal(await spaceHeld(), false);
    await context.close();
});

test('the swipe zone maps its width onto the steering range', async () => {
    const { context, page, cdp } = await newTouchPage();
    const rect = await zoneRect(page, 'touch-swipe');
    const y = (rect.top + rect.bottom) / 2;
    assert.equal(await hooks.touchX(page), null);
    await touch(cdp, 'touchStart', [{ x: (rect.left + rect.right) / 2, y, id: 1 }]);
    const cases = [
        { name: 'middle', x: (rect.left + rect.right) / 2, want: 384 },
        { name: 'left edge', x: rect.left, want: 56 },
        { name: 'left of the zone', x: rect.left - 5, want: 56 },
        { name: 'right edge', x: rect.right, want: 712 },
        { name: 'right of the zone', x: rect.right + 5, want: 712 },
        { name: 'a quarter in', x: rect.left + rect.width / 4, want: 56 + 656 / 4 },
    ];
    for (const { name, x, want } of cases) {
        await touch(cdp, 'touchMove', [{ x, y, id: 1 }]);
        const got = await hooks.touchX(page);
        assert.ok(Math.abs(got - want) < 0.5, `${name}: touchX ${got}, want ${want}`);
    }
    // (CDP's touchEnd names the fingers that lift.) A second finger inside the zone keeps the last target...
    const left = { x: rect.left + 1, y, id: 1 };
    const inside = { x: rect.left + rect.width / 2, y, id: 2 };
    await touch(cdp, 'touchMove', [left]);
    await touch(cdp, 'touchStart', [left, inside]);
    const kept = await hooks.touchX(page);
    await touch(cdp, 'touchEnd', [inside]);
    assert.equal(await hooks.touchX(page), kept);
    // ...while a finger resting on the fire zone does not.
    const fire = { ...centre(await zoneRect(page, 'touch-fire')), id: 3 };
    await touch(cdp, 'touchStart', [left, fire]);
    await touch(cdp, 'touchEnd', [left]);
    assert.equal(await hooks.touchX(page), null);
    assert.equal(await page.$eval('#touch-swipe', (z) => z.classList.contains('held')), false);
    await touch(cdp, 'touchEnd', [fire]);
    await context.close();
});

test('the pause zone pauses the game and the display zone switches the mode', async () => {
    const { context, page, cdp } = await newTouchPage();
    await step(page, 30);
    await page.keyboard.press('Enter');
    await step(page, 30);
    assert.equal((await state(page)).scene, 'GameScene');

    // The flash is too short to catch by looking: note every class the zone takes.
    await page.$eval('#touch-pause', (zone) => {
        window.pauseClasses = [];
        new MutationObserver(() => window.pauseClasses.push(zone.className)).observe(zone, { attributes: true });
    });
    const pause = centre(await zoneRect(page, 'touch-pause'));
    await touch(cdp, 'touchStart', [{ ...pause, id: 1 }]);
    await touch(cdp, 'touchEnd', [{ ...pause, id: 1 }]);
    await page.waitForFunction(() => window.pauseClasses.length >= 2);
    assert.deepEqual(await page.evaluate(() => window.pauseClasses), ['touch-zone flash', 'touch-zone']);
    await step(page, 2);
    assert.equal((await state(page)).paused, true);
    assert.deepEqual(await keyEvents(page), ['keydown Escape']);

    const display = centre(await zoneRect(page, 'touch-display'));
    for (const want of ['crt', 'vector', 'crt']) {
        await touch(cdp, 'touchStart', [{ ...display, id: 1 }]);
        await touch(cdp, 'touchEnd', [{ ...display, id: 1 }]);
        assert.equal(await hooks.shaderName(page), want);
        assert.equal((await state(page)).store['zenoblast-display-mode'], want);
    }
    await context.close();
});
