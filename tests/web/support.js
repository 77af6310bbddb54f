// What every browser test shares: a static server for the page's folder (build/web/site) on a loopback port,
// Debian's chromium driven by playwright-core, and the page opened in stepped mode so tests move the game frame by
// frame.
'use strict';

const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const { chromium } = require('playwright-core');

const PAGE_DIR = process.env.ZB_WEB_DIR || path.resolve(__dirname, '../../build/web/site');
const CHROMIUM = process.env.ZB_CHROMIUM || '/usr/bin/chromium';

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

async function launchBrowser(extraArgs = []) {
    return chromium.launch({
        executablePath: CHROMIUM,
        headless: true,
        args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', ...extraArgs],
    });
}

// Opens the page with the query (stepped mode added unless told otherwise) and waits until its set-up is done.
async function openPage(context, baseUrl, query = '?stepped') {
    const page = await context.newPage();
    const messages = [];
    page.on('console', (message) => messages.push(message.text()));
    page.on('pageerror', (error) => messages.push('pageerror: ' + error.message));
    page.messages = messages;
    await page.goto(baseUrl + query);
    await page.waitForFunction(() => window.zenoblast && window.zenoblast.ready, null, { timeout: 30000 });
    return page;
}

// Runs frames of the game at 60 Hz; in stepped mode time moves only here.
async function step(page, frames, dtMs = 1000 / 60) {
    await page.evaluate(([n, dt]) => window.zenoblast.step(n, dt), [frames, dtMs]);
}

async function state(page) {
    return page.evaluate(() => window.zenoblast.state());
}

module.exports = { PAGE_DIR, startServer, launchBrowser, openPage, step, state };
