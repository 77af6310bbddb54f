// Screenshots of the page as players meet it, one a screen: a laptop (1366 x 768) and a laptop at a pixel ratio of
// 2 in a game, a phone held upright and sideways, and a tablet held sideways and upright, each a few seconds into
// a game; and on the laptop, a replay of a short game playing, the attract mode showing the best kept game, and, served by the real scores server, the initials
// entry after a game and the title's LOCAL and WORLD tables. Written as PNG files into build/web/screenshots/ (or the folder given) to look at by eye; not a test.
//
//     NODE_PATH=/usr/share/nodejs node tests/web/screenshots.js [FOLDER]
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const { startServer, startScoresServer, launchBrowser, openPage, startGame, step, state } = require('./support');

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

// Steps the page until its dump satisfies `predicate`, letting the browser's event loop run between steps (network
// answers reach the game at a frame).
async function stepUntil(page, predicate, what, frames = 6000) {
    for (let i = 0; i < frames; i += 10) {
        const dump = await state(page);
        if (predicate(dump))
            return dump;
        await step(page, 10);
        await page.waitForTimeout(5);
    }
    throw new Error(what + ': not reached');
}

async function shoot(page, name) {
    const file = path.join(FOLDER, name + '.png');
    await page.screenshot({ path: file });
    console.log(file);
}

// A short game left at once, then the idle title: the attract mode's demo, and next the best kept game as a replay.
async function attractReplayShot(browser, server) {
    const context = await browser.newContext(SCREENS[0].screen);
    const page = await openPage(context, server.url);
    await startGame(page);
    await page.keyboard.down('Space');
    await step(page, 120);
    await page.keyboard.up('Space');
    await page.keyboard.press('KeyP');
    await step(page, 2);
    await page.keyboard.press('KeyQ');
    await stepUntil(page, (d) => d.replay && d.replay.source === 'best', 'the best replay in the attract mode');
    await step(page, 90);
    await shoot(page, 'laptop-attract-replay');
    await context.close();
}

// Served by the scores server: a short game to its initials entry ("CQ7" typed), then the title's tables.
async function scoresShots(browser) {
    const scores = await startScoresServer();
    try {
        const context = await browser.newContext(SCREENS[0].screen);
        const page = await openPage(context, scores.url);
        await stepUntil(page, (d) => d.scoresServer && d.scoresServer.answered, 'the scores server answered');
        await startGame(page);
        for (let i = 0; i < 28; ++i) {
            await page.keyboard.down('Space');
            await step(page, 4);
            await page.keyboard.up('Space');
            await step(page, 11);
        }
        await stepUntil(page, (d) => d.initialsEntry, 'the initials entry');
        for (const key of ['ArrowUp', 'ArrowUp', 'ArrowRight', 'KeyQ'])
            await page.keyboard.press(key);
        await step(page, 20);
        await shoot(page, 'laptop-initials');
        await page.keyboard.press('Digit7');
        await page.keyboard.press('Enter');
        await step(page, 240);
        // Fire, held across frames, leaves the game-over screen.
        await page.keyboard.down('Space');
        await step(page, 3);
        await page.keyboard.up('Space');
        await stepUntil(page, (d) => d.scene === 'TitleScene' && d.title.showingTable === 'local', 'the local table');
        await step(page, 60);
        await shoot(page, 'laptop-table-local');
        await stepUntil(page, (d) => d.scene === 'TitleScene' && d.title.showingTable === 'world', 'the world table');
        await step(page, 60);
        await shoot(page, 'laptop-table-world');
        await context.close();
    } finally {
        await scores.close();
    }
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
        await attractReplayShot(browser, server);
        await scoresShots(browser);
    } finally {
        await browser.close();
        await server.close();
    }
})();
