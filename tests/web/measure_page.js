// Measures the page's frame rate in headless chromium, in real time: a game running for a few seconds with the
// display overlay off, then in each display mode and level, at the natural size, fitted to a low window and at a
// device pixel ratio of 2 (the overlay draws one pixel per device pixel), each printed as frames per second and as
// a ratio to the overlay-off page measured in the same run. Where the automatic level turned light, it also prints
// how long after the game's start it did. Also prints what the sound path played and how often it ran dry.
// Run by hand (scripts/measure_page.sh); not a test: the figures depend on the machine and its load.
'use strict';

const { startServer, launchBrowser } = require('./support');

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
    await context.addInitScript((mode) => window.localStorage.setItem('zenoblast-display-mode', mode), run.mode);
    const page = await context.newPage();
    await page.goto(baseUrl + run.query);
    await page.waitForFunction(() => window.zenoblast && window.zenoblast.ready, null, { timeout: 60000 });
    // Past the title's start cooldown (game time: the first frames are slow and long ones are dropped), then a game;
    // the sound starts with the key.
    await page.waitForFunction(() => window.zenoblast.state().frame > 40, null, { timeout: 60000 });
    for (let tries = 0; (await page.evaluate(() => window.zenoblast.state().scene)) !== 'GameScene'; ++tries) {
        if (tries === 20)
            throw new Error(run.name + ': Enter does not start a game');
        await page.keyboard.press('Enter');
        await page.waitForTimeout(500);
    }
    // One second to settle (the automatic level decides within a second of late frames); note when it turns light.
    const started = Date.now();
    let lightAfterMs = null;
    while (Date.now() - started < 1000) {
        if (lightAfterMs === null && (await page.evaluate(() => window.zenoblast.lightDisplay())))
            lightAfterMs = Date.now() - started;
        await page.waitForTimeout(50);
    }
    const sample = () =>
        page.evaluate(() => ({
            frame: window.zenoblast.state().frame,
            now: performance.now(),
            audio: window.zenoblast.audio(),
        }));
    const first = await sample();
    await page.waitForTimeout(SECONDS * 1000);
    const last = await sample();
    const light = await page.evaluate(() => window.zenoblast.lightDisplay());
    const mode = await page.evaluate(() => window.zenoblast.shaderName());
    const buffer = await page.evaluate(() => {
        const c = document.getElementById('game-canvas');
        return c.width + ' x ' + c.height;
    });
    await context.close();
    return {
        lightAfterMs,
        buffer,
        fps: ((last.frame - first.frame) * 1000) / (last.now - first.now),
        light,
        mode,
        audio: last.audio,
        underruns: last.audio.underruns - first.audio.underruns,
    };
}

(async () => {
    const server = await startServer();
    const browser = await launchBrowser(['--autoplay-policy=no-user-gesture-required']);
    try {
        let base = null;
        for (const run of RUNS) {
            const result = await measure(browser, server.url, run);
            if (base === null)
                base = result.fps;
            console.log(
                `${run.name.padEnd(26)} ${result.fps.toFixed(1).padStart(6)} fps  ratio ${(result.fps / base).toFixed(2)}` +
                    `  (buffer ${result.buffer}, mode ${result.mode}, light ${result.light}` +
                    (result.lightAfterMs !== null ? ` after ${result.lightAfterMs} ms` : '') +
                    `; sound ${result.audio.path}, ` +
                    `${result.underruns} underruns in ${SECONDS} s)`
            );
        }
    } finally {
        await browser.close();
        await server.close();
    }
})();
