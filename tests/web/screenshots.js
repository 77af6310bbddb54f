// Screenshots of the page as players meet it, one a screen: a laptop (1366 x 768) and a laptop at a pixel ratio of
// 2 in a game, a phone held upright and sideways, and a tablet held sideways and upright, each a few seconds into
// a game; and on the laptop, a replay of a short game playing. Written as PNG files into build/web/screenshots/ (or the folder given) to look at by eye; not a test.
//
//     NODE_PATH=/usr/share/nodejs node tests/web/screenshots.js [FOLDER]
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const { startServer, launchBrowser, openPage, startGame, step } = require('./support');

const FOLDER = process.argv[2] || path.resolve(__dirname, '../../build/web/screenshots');

const TOUCH = { hasTouch: true, isMobile: true };
const SCREENS = [
    { name: 'laptop-1366x768', screen: { viewport: { width: 1366, height: 768 } } },
    { name: 'laptop-1366x768-ratio2', screen: { viewport: { width: 1366, height: 768 }, deviceScaleFactor: 2 } },
    { name: 'phone-upright-390x844', screen: { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, ...TOUCH } },
    { name: 'phone-sideways-844x390', screen: { viewport: { width: 844, height: 390 }, deviceScaleFactor: 3, ...TOUCH } },
    { name: 'tablet-sideways-1024x768', screen: { viewport: { width: 1024, height: 768 }, deviceScaleFactor: 2, ...TOUCH } },
    { name: 'tablet-upright-768x1024', screen: { viewport: { width: 768, height: 1024 }, deviceScaleFactor: 2, ...TOUCH } },
];

// A short game played, left, and its replay (lastReplay) played back in the page, three seconds in.
async function replayShot(browser, server) {
    const context = await browser.newContext(SCREENS[0].screen);
    const page = await openPage(context, server.url);
    await startGame(page);
    await page.keyboard.down('ArrowLeft');
    for (let i = 0; i < 8; ++i) {
        await page.keyboard.press('Space');
        await step(page, 20);
    }
    await page.keyboard.up('ArrowLeft');
    await step(page, 60);
    await page.keyboard.press('KeyP');
    await step(page, 2);
    await page.keyboard.press('KeyQ');
    await step(page, 5);
    if (!(await page.evaluate(() => window.zenoblast.playReplay(window.zenoblast.lastReplay()))))
        throw new Error('the replay did not play: ' + (await page.evaluate(() => window.zenoblast.replayProblem)));
    await step(page, 180);
    const file = path.join(FOLDER, 'laptop-replay.png');
    await page.screenshot({ path: file });
    console.log(file);
    await context.close();
}

(async () => {
    fs.mkdirSync(FOLDER, { recursive: true });
    const server = await startServer();
    const browser = await launchBrowser();
    try {
        for (const { name, screen } of SCREENS) {
            const context = await browser.newContext(screen);
            const page = await openPage(context, server.url);
            // A game two seconds in: the wave's first group on its way in, the HUD lit.
            await startGame(page);
            await step(page, 120);
            const file = path.join(FOLDER, name + '.png');
            await page.screenshot({ path: file });
            console.log(file);
            await context.close();
        }
        await replayShot(browser, server);
    } finally {
        await browser.close();
        await server.close();
    }
})();
