// The page's start on a bad day: a font that is blocked or never comes, the game's files missing, a browser without
// WebGL. The game starts without its font; when it cannot start at all, the page says why in words.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { DESKTOP, launchBrowser, useBrowser, step, state, hooks } = require('./support');

const env = useBrowser();

// Opens the page with some of its requests answered badly, and waits until it is ready or has said it cannot start.
async function openWith(routes, target = env.browser) {
    const context = await target.newContext(DESKTOP);
    for (const [pattern, handler] of routes)
        await context.route(pattern, handler);
    const page = await context.newPage();
    // Not until "load": a font that never answers holds that back for ever, while the page goes on without it.
    await page.goto(env.server.url + '?stepped', { waitUntil: 'domcontentloaded' });
    await page.waitForFunction(() => window.zenoblast && (window.zenoblast.ready || window.zenoblast.problem), null,
        { timeout: 30000 });
    return { context, page };
}

test('the game starts with a fallback face when its font is blocked, corrupt or never comes', async () => {
    const cases = [
        { name: 'blocked', handler: (route) => route.abort('blockedbyclient') },
        { name: 'corrupt', handler: (route) => route.fulfill({ status: 200, contentType: 'font/ttf', body: 'not a font' }) },
        { name: 'never answered', handler: () => {} },
    ];
    for (const { name, handler } of cases) {
        const { context, page } = await openWith([['**/fonts/hyperspace.ttf', handler]]);
        assert.equal(await hooks.problem(page), null, name);
        await step(page, 30);
        assert.equal((await state(page)).scene, 'TitleScene', name);
        await context.close();
    }
});

test('a page whose game files are missing says so instead of showing a black box', async () => {
    for (const file of ['zenoblast.js', 'zenoblast.wasm']) {
        const { context, page } = await openWith([['**/' + file, (route) => route.fulfill({ status: 404 })]]);
        const problem = await hooks.problem(page);
        assert.match(problem || '', /could not be loaded/, file);
        assert.ok(await page.isVisible('#start-problem'), file);
        assert.match(await page.textContent('#start-problem'), /reload the page/, file);
        assert.equal(await page.isVisible('#game-canvas'), false, file);
        await context.close();
    }
});

test('a browser without WebGL is told the game needs it', async () => {
    const noGl = await launchBrowser(['--disable-webgl', '--disable-3d-apis']);
    try {
        const { page } = await openWith([], noGl);
        assert.match(await hooks.problem(page) || '', /needs WebGL/);
        assert.ok(await page.isVisible('#start-problem'));
    } finally {
        await noGl.close();
    }
});
