// What every browser test shares: a static server for the page's folder (build/web/site) on a loopback port,
// Debian's chromium driven by playwright-core, the page opened in stepped mode so tests move the game frame by
// frame, and the hooks the page gives tests (window.zenoblast) read in one place.
'use strict';

const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { before, after } = require('node:test');
const { chromium } = require('playwright-core');

const PAGE_DIR = process.env.ZB_WEB_DIR || path.resolve(__dirname, '../../build/web/site');
const CHROMIUM = process.env.ZB_CHROMIUM || '/usr/bin/chromium';
const SCORES_SERVER = process.env.ZB_ZENOBLAST_SERVER || path.resolve(__dirname, '../../build/ci/zenoblast-server');

const TYPES = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript',
    '.wasm': 'application/wasm',
    '.json': 'application/json',
    '.png': 'image/png',
    '.ttf': 'font/ttf',
    '.mp3': 'audio/mpeg',
    '.deb': 'application/vnd.debian.binary-package',
};

// Serves the page's folder on 127.0.0.1 at a free port; answers {url, close}.
async function startServer(root = PAGE_DIR) {
    const server = http.createServer((request, response) => {
        const url = new URL(request.url, 'http://127.0.0.1');
        let file = path.normalize(path.join(root, decodeURIComponent(url.pathname)));
        if (!file.startsWith(root)) {
            response.writeHead(403).end();
            return;
        }
        if (file.endsWith(path.sep))
            file = path.join(file, 'index.html');
        fs.readFile(file, (error, data) => {
            if (error) {
                response.writeHead(404).end();
                return;
            }
            response.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
            response.end(data);
        });
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    const { port } = server.address();
    return {
        url: `http://127.0.0.1:${port}/`,
        close: () => new Promise((resolve) => server.close(resolve)),
    };
}

// The real scores server (build/ci's zenoblast-server, or ZB_ZENOBLAST_SERVER) serving the page's folder on
// 127.0.0.1 at a free port, with a fresh SQLite file in a scratch folder and tickets backdated, so a game played now
// may be submitted at once. Answers {url, log, close}: log holds its log lines; close stops it with SIGTERM and
// removes the folder.
async function startScoresServer(root = PAGE_DIR) {
    if (!fs.existsSync(SCORES_SERVER))
        throw new Error(`the scores server ${SCORES_SERVER} is not built (cmake --build build/ci --target zenoblast-server)`);
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zb-web-scores-'));
    const child = spawn(SCORES_SERVER, ['--web', root, '--listen', '127.0.0.1:0', '--db',
        'sqlite:' + path.join(dir, 'scores.db'), '--backdate-tickets-for-tests', '3600'],
    { stdio: ['ignore', 'pipe', 'pipe'] });
    const log = [];
    child.stderr.setEncoding('utf8');
    child.stderr.on('data', (text) => log.push(...text.split('\n').filter((line) => line)));
    const exited = new Promise((resolve) => child.once('exit', resolve));
    const url = await new Promise((resolve, reject) => {
        let out = '';
        child.stdout.setEncoding('utf8');
        child.stdout.on('data', (text) => {
            out += text;
            const listening = /listening on (http:\/\/\S+)/.exec(out);
            if (listening)
                resolve(listening[1].replace(/\/?$/, '/'));
        });
        exited.then((status) => reject(new Error(`the scores server ended (${status}): ${log.join('\n')}`)));
    });
    return {
        url,
        log,
        close: async () => {
            if (child.exitCode === null)
                child.kill('SIGTERM');
            await exited;
            fs.rmSync(dir, { recursive: true, force: true });
        },
    };
}

async function launchBrowser(extraArgs = []) {
    return chromium.launch({
        executablePath: CHROMIUM,
        headless: true,
        args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', ...extraArgs],
    });
}

// One server and one browser for a test file: started before its first test, closed after its last. Answers the
// object that holds them ({server, browser}), filled in once the tests run.
function useBrowser(extraArgs = []) {
    const env = { server: null, browser: null };
    before(async () => {
        env.server = await startServer();
        env.browser = await launchBrowser(extraArgs);
    });
    after(async () => {
        await env.browser?.close();
        await env.server?.close();
    });
    return env;
}

// The screen most tests use: wide and tall enough for the web layout at its natural size.
const DESKTOP = { viewport: { width: 1000, height: 1100 } };

// Until the page's delayed set-up is done (buttons or touch zones wired).
async function waitReady(page, timeoutMs = 30000) {
    await page.waitForFunction(() => window.zenoblast && window.zenoblast.ready, null, { timeout: timeoutMs });
}

// Opens the page with the query (stepped mode added unless told otherwise) and waits until its set-up is done.
async function openPage(context, baseUrl, query = '?stepped') {
    const page = await context.newPage();
    const messages = [];
    page.on('console', (message) => messages.push(message.text()));
    page.on('pageerror', (error) => messages.push('pageerror: ' + error.message));
    page.messages = messages;
    await page.goto(baseUrl + query);
    await waitReady(page);
    return page;
}

// A fresh context (its own storage, screen and input) with the page open in it: {context, page}. `screen` holds the
// context's options (viewport, pixel ratio, touch), `query` the page's query, `init` a script (with its argument
// `initArg`) that runs in the page before the page's own, `url` another server's address.
async function newPage(env, { screen = DESKTOP, query, init, initArg, url } = {}) {
    const context = await env.browser.newContext(screen);
    if (init)
        await context.addInitScript(init, initArg);
    const page = await openPage(context, url || env.server.url, query);
    return { context, page };
}

// Runs frames of the game at 60 Hz; in stepped mode time moves only here.
async function step(page, frames, dtMs = 1000 / 60) {
    await page.evaluate(([n, dt]) => window.zenoblast.step(n, dt), [frames, dtMs]);
}

// The state dump the headless runner writes: scene, frame, and in a game the score, lives, fighter and the rest.
async function state(page) {
    return page.evaluate(() => window.zenoblast.state());
}

// Polls the page's state dump until `predicate` holds, for a page that runs on its own animation frames (real time,
// not stepped); the error names the scene and what the page logged.
async function until(page, predicate, what, timeoutMs = 60000) {
    const start = Date.now();
    for (;;) {
        const dump = await state(page);
        if (predicate(dump))
            return dump;
        if (Date.now() - start > timeoutMs) {
            const logged = page.messages ? '\n' + page.messages.join('\n') : '';
            throw new Error(`${what}: not reached in ${timeoutMs} ms (scene ${dump.scene})${logged}`);
        }
        await page.waitForTimeout(50);
    }
}

// Past the title's start cooldown (0.3 s), then Enter: a game is running.
async function startGame(page) {
    await step(page, 30);
    await page.keyboard.press('Enter');
    await step(page, 60);
    const scene = (await state(page)).scene;
    if (scene !== 'GameScene')
        throw new Error('Enter did not start a game: the scene is ' + scene);
}

// An element's on-screen rectangle in CSS pixels: {left, top, right, bottom, width, height, x, y}.
async function boxOf(page, selector) {
    return page.$eval(selector, (element) => element.getBoundingClientRect().toJSON());
}

// The page's hooks for tests that are not the game's state: the steering target, the display mode, the sound
// switch, full screen, the vector display's level, the sound path's counters, and why the page could not start.
const hooks = {
    touchX: (page) => page.evaluate(() => window.zenoblast.touchX()),
    shaderName: (page) => page.evaluate(() => window.zenoblast.shaderName()),
    soundOn: (page) => page.evaluate(() => window.zenoblast.soundOn()),
    fullScreen: (page) => page.evaluate(() => window.zenoblast.fullScreen),
    lightDisplay: (page) => page.evaluate(() => window.zenoblast.lightDisplay()),
    audio: (page) => page.evaluate(() => window.zenoblast.audio()),
    problem: (page) => page.evaluate(() => window.zenoblast.problem),
    introFrames: (page) => page.evaluate(() => window.zenoblast.introFrames),
};

module.exports = {
    PAGE_DIR,
    DESKTOP,
    startServer,
    startScoresServer,
    launchBrowser,
    useBrowser,
    waitReady,
    openPage,
    newPage,
    step,
    state,
    until,
    startGame,
    boxOf,
    hooks,
};
