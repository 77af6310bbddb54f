// Screenshots of the page as players meet it, one a screen: a laptop (1366 x 768) and a laptop at a pixel ratio of
// 2 in a game, a phone held upright and sideways, and a tablet held sideways and upright, each a few seconds into
// a game. Written as PNG files into build/web/screenshots/ (or the folder given) to look at by eye; not a test.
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
    } finally {
        await browser.close();
        await server.close();
    }
})();
