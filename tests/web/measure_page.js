// Measures the page's frame rate in headless chromium, in real time: a game running for a few seconds with the
// display overlay off, then in each display mode and level, at the natural size, fitted to a low window and at a
// device pixel ratio of 2 (the overlay draws one pixel per device pixel), each printed as frames per second and as
// a ratio to the overlay-off page on the same screen, measured in the same run (the machine's load drifts between
// screens). Where the automatic level turned light, it also prints how long after the game's start it showed, and
// when it turned, counted from the page's set-up. Also prints what the sound path played and how often it ran dry.
// Run by hand (scripts/measure_page.sh); not a test: the figures depend on the machine and its load.
'use strict';

const { startServer, launchBrowser, waitReady, state, hooks } = require('./support');

const SECONDS = Number(process.env.ZB_MEASURE_SECONDS || 8);

const NATURAL = { viewport: { width: 1000, height: 1100 } }; // 768 x 672
const FITTED = { viewport: { width: 1280, height: 600 } }; // 685 x 600
const DENSE = { viewport: { width: 1000, height: 1100 }, deviceScaleFactor: 2 }; // 1536 x 1344 device px

const RUNS = [
    { name: 'overlay off', query: '?overlay=off', mode: 'vector', screen: NATURAL },
    { name: 'vector, automatic level', query: '', mode: 'vector', screen: NATURAL },
    { name: 'vector, full level', query: '?quality=full', mode: 'vector', screen: NATURAL },
    { name: 'vector, light level', query: '?quality=light', mode: 'vector', screen: NATURAL },
    { name: 'crt', query: '', mode: 'crt', screen: NATURAL },
    { name: 'fitted, overlay off', query: '?overlay=off', mode: 'vector', screen: FITTED },
    { name: 'fitted, vector automatic', query: '', mode: 'vector', screen: FITTED },
    { name: 'ratio 2, overlay off', query: '?overlay=off', mode: 'vector', screen: DENSE },
    { name: 'ratio 2, vector automatic', query: '', mode: 'vector', screen: DENSE },
    { name: 'ratio 2, vector full', query: '?quality=full', mode: 'vector', screen: DENSE },
    { name: 'ratio 2, crt', query: '', mode: 'crt', screen: DENSE },
];

async function measure(browser, baseUrl, run) {
    const context = await browser.newContext(run.screen);
    try {
        return await measureIn(context, baseUrl, run);
    } finally {
        await context.close();
    }
}

async function measureIn(context, baseUrl, run) {
    await context.addInitScript((mode) => window.localStorage.setItem('zenoblast-display-mode', mode), run.mode);
    const page = await context.newPage();
    // When the automatic level turned light, counted from the page's set-up (the title runs first; loading the
    // game before that takes long on a loaded machine and is not the display's doing).
    let turnedAt = null;
    page.on('console', (message) => {
        if (turnedAt === null && message.text().includes('turns to its light quality'))
            turnedAt = Date.now();
    });
    await page.goto(baseUrl + run.query);
    await waitReady(page, 60000);
    const readyAt = Date.now();
    // Past the title's start cooldown (game time: the first frames are slow and long ones are dropped), then a game;
    // the sound starts with the key.
    await page.waitForFunction(() => window.zenoblast.state().frame > 40, null, { timeout: 60000 });
    for (let tries = 0; (await state(page)).scene !== 'GameScene'; ++tries) {
        if (tries === 20)
            throw new Error(run.name + ': Enter does not start a game');
        await page.keyboard.press('Enter');
        await page.waitForTimeout(500);
    }
    // One second to settle (the automatic level decides within a second of late frames); note when it turns light.
    const started = Date.now();
    let lightAfterMs = null;
    while (Date.now() - started < 1000) {
        if (lightAfterMs === null && (await hooks.lightDisplay(page)))
            lightAfterMs = Date.now() - started;
        await page.waitForTimeout(50);
    }
    // The frame count and the clock read together, in one call.
    const sample = () =>
        page.evaluate(() => ({
            frame: window.zenoblast.state().frame,
            now: performance.now(),
            audio: window.zenoblast.audio(),
        }));
    const first = await sample();
    await page.waitForTimeout(SECONDS * 1000);
    const last = await sample();
    const buffer = await page.$eval('#game-canvas', (c) => c.width + ' x ' + c.height);
    return {
        lightAfterMs,
        lightSinceReadyMs: turnedAt === null ? null : turnedAt - readyAt,
        buffer,
        fps: ((last.frame - first.frame) * 1000) / (last.now - first.now),
        light: await hooks.lightDisplay(page),
        mode: await hooks.shaderName(page),
        audio: last.audio,
        underruns: last.audio.underruns - first.audio.underruns,
    };
}

(async () => {
    const server = await startServer();
    const browser = await launchBrowser(['--autoplay-policy=no-user-gesture-required']);
    try {
        // Each screen's runs are set beside the overlay-off page on the same screen, measured just before them.
        const base = new Map();
        for (const run of RUNS) {
            let result;
            try {
                result = await measure(browser, server.url, run);
            } catch (error) {
                // Too slow to reach a game in time (a full-size display on a loaded machine): say so and go on.
                console.log(`${run.name.padEnd(26)} not measured: ${error.message.split('\n')[0]}`);
                continue;
            }
            if (run.query.includes('overlay=off'))
                base.set(run.screen, result.fps);
            const ratio = result.fps / base.get(run.screen);
            console.log(
                `${run.name.padEnd(26)} ${result.fps.toFixed(1).padStart(6)} fps  ratio ${ratio.toFixed(2)}` +
                    `  (buffer ${result.buffer}, mode ${result.mode}, light ${result.light}` +
                    (result.lightAfterMs !== null ? ` after ${result.lightAfterMs} ms of the game` : '') +
                    (result.lightSinceReadyMs !== null ? `, turned ${result.lightSinceReadyMs} ms after the set-up` : '') +
                    `; sound ${result.audio.path}, ${result.underruns} underruns in ${SECONDS} s)`
            );
        }
    } finally {
        await browser.close();
        await server.close();
    }
})();
