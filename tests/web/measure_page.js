// Measures the page's frame rate in headless chromium, in real time: a game running for a few seconds with the
// display overlay off, then in each display mode and level, each printed as frames per second and as a ratio to the
// overlay-off page measured in the same run. Also prints what the sound path played and how often it ran dry.
// Run by hand (scripts/measure_page.sh); not a test: the figures depend on the machine and its load.
'use strict';

const { startServer, launchBrowser } = require('./support');

const SECONDS = Number(process.env.ZB_MEASURE_SECONDS || 8);

const RUNS = [
    { name: 'overlay off', query: '?overlay=off', mode: 'vector' },
    { name: 'vector, automatic level', query: '', mode: 'vector' },
    { name: 'vector, full level', query: '?quality=full', mode: 'vector' },
    { name: 'vector, light level', query: '?quality=light', mode: 'vector' },
    { name: 'crt', query: '', mode: 'crt' },
];

async function measure(browser, baseUrl, run) {
    const context = await browser.newContext({ viewport: { width: 1000, height: 1100 } });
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
    // One second to settle (the automatic level decides within a second of late frames).
    await page.waitForTimeout(1000);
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
    await context.close();
    return {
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
                    `  (mode ${result.mode}, light ${result.light}; sound ${result.audio.path}, ` +
                    `${result.underruns} underruns in ${SECONDS} s)`
            );
        }
    } finally {
        await browser.close();
        await server.close();
    }
})();
