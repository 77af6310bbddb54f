// The page's world table: served by the real scores server, the page takes a ticket, plays a game in real time,
// submits it with the initials typed on the keyboard, and shows the row the server accepted in the title's world
// table; served by any other web server, it plays with its local table alone and asks nothing more of the network.
//
// The server is build/ci's zenoblast-server (ZB_ZENOBLAST_SERVER names another, as scripts/test.sh does).
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { DESKTOP, useBrowser, startScoresServer, openPage, step, state, until } = require('./support');

const env = useBrowser();
let scores = null;
before(async () => {
    scores = await startScoresServer();
});
after(async () => {
    await scores?.close();
});

function errorsIn(page) {
    return page.messages.filter((m) => /pageerror|Uncaught|abort/i.test(m));
}

// The initials the tests type: Up twice (A to C), Right, then a typed Q and a typed 7 (a typed character sets its
// place and moves on; the last place keeps the cursor).
const INITIALS_KEYS = ['ArrowUp', 'ArrowUp', 'ArrowRight', 'KeyQ', 'Digit7'];
const INITIALS = 'CQ7';

test('served by the scores server, a game played in real time goes in the world table with its initials', async () => {
    const context = await env.browser.newContext(DESKTOP);
    const page = await openPage(context, scores.url, '?overlay=off');
    await until(page, (d) => d.scoresServer && d.scoresServer.answered, 'the scores server answered the page');

    // The server's seed decides each game, and now and then one scores nothing and opens no entry: then the next
    // ticket's game is played, up to three.
    let over = null;
    for (let game = 1; game <= 3 && !over; ++game) {
        await until(page, (d) => d.scene === 'TitleScene', 'the title');
        await page.keyboard.press('Enter');
        await until(page, (d) => d.scene === 'GameScene', 'a game started');
        // Fire tapped for seven seconds scores a little; left alone after that, the fighter loses its ships within a
        // minute or so. Tapping stops at a game over that comes sooner, or a tap would confirm the entry.
        for (let i = 0; i < 45; ++i) {
            const now = await state(page);
            if (now.gameOver || now.initialsEntry)
                break;
            await page.keyboard.press('Space');
            await page.waitForTimeout(150);
        }
        // A loaded machine draws few frames a second, and the game's time then runs slower than the wall's.
        const ended = await until(page, (d) => d.initialsEntry || (d.gameOver && d.score === 0),
            'the initials entry opened', 300000);
        if (ended.initialsEntry) {
            over = ended;
            break;
        }
        // A pointless game: past its game-over screen to the title, where the next ticket has come.
        for (let i = 0; i < 20 && (await state(page)).scene === 'GameScene'; ++i) {
            await page.keyboard.press('Space');
            await page.waitForTimeout(1000);
        }
    }
    assert.ok(over, 'a game in three opened the initials entry');
    assert.ok(over.score > 0, 'the game scored');
    assert.deepEqual(over.initialsEntry, { letters: 'AAA', cursor: 0, rank: 1 });
    for (const key of INITIALS_KEYS)
        await page.keyboard.press(key);
    const typed = await until(page, (d) => d.initialsEntry && d.initialsEntry.letters === INITIALS, 'initials typed');
    assert.equal(typed.initialsEntry.cursor, 2);
    await page.keyboard.press('Enter');

    // Past the game-over screen, the title's world table holds the row the server accepted.
    await until(page, (d) => d.initialsEntry === null, 'the initials taken');
    for (let i = 0; i < 20 && (await state(page)).scene === 'GameScene'; ++i) {
        await page.keyboard.press('Space');
        await page.waitForTimeout(1000);
    }
    const title = await until(page, (d) => d.scene === 'TitleScene' && (d.title.worldTable || []).length > 0,
        'the world table on the title', 90000);
    assert.deepEqual(title.title.worldTable.map((row) => [row.name, row.score, row.wave]),
        [[INITIALS, over.score, over.wave]]);
    assert.deepEqual(title.title.scoreTable.map((row) => [row.name, row.score]), [[INITIALS, over.score]]);
    assert.equal(title.scoresServer.pending, 0, 'nothing is kept for a retry');

    const table = await (await fetch(scores.url + 'api/scores')).json();
    assert.deepEqual(table.scores.map((row) => [row.rank, row.name, row.score, row.wave]),
        [[1, INITIALS, over.score, over.wave]]);
    assert.ok(scores.log.some((line) => line.includes('"score_accepted"')), scores.log.join('\n'));
    assert.deepEqual(errorsIn(page), []);
    await context.close();
});

test('served by another web server, the page keeps its local table and asks the network nothing more', async () => {
    // What answers the page's ticket request where no scores server is: the plain server's 404, a host that sends
    // its page for every path, a refused connection, and one that never answers.
    const cases = [
        { name: 'not found' },
        { name: 'a page for every path',
            route: (route) => route.fulfill({ status: 200, contentType: 'text/html', body: '<!doctype html><p>hi' }) },
        { name: 'refused', route: (route) => route.abort('connectionrefused') },
        { name: 'no answer', route: () => {}, hangs: true },
    ];
    for (const { name, route, hangs } of cases) {
        const context = await env.browser.newContext(DESKTOP);
        if (route)
            await context.route('**/api/**', route);
        const asked = [];
        context.on('request', (request) => {
            if (new URL(request.url()).pathname.startsWith('/api/'))
                asked.push(new URL(request.url()).pathname);
        });
        const page = await openPage(context, env.server.url, '?stepped&overlay=off');
        // Stepped: the answer reaches the game at a frame.
        for (let i = 0; i < 100 && !hangs && !page.messages.some((m) => m.includes('[SCORES] no scores server')); ++i) {
            await step(page, 1);
            await page.waitForTimeout(50);
        }
        assert.equal(page.messages.some((m) => m.includes('[SCORES] no scores server')), !hangs, name);

        // A short game to its initials entry, in stepped time (the page plays on whatever the network does).
        await step(page, 30);
        await page.keyboard.press('Enter');
        for (let i = 0; i < 28; ++i) {
            await page.keyboard.down('Space');
            await step(page, 4);
            await page.keyboard.up('Space');
            await step(page, 11);
        }
        let dump = await state(page);
        for (let i = 0; i < 100 && !dump.initialsEntry; ++i) {
            await step(page, 60);
            dump = await state(page);
        }
        assert.ok(dump.initialsEntry, `${name}: the initials entry opened (score ${dump.score}, over ${dump.gameOver})`);
        for (const key of INITIALS_KEYS)
            await page.keyboard.press(key);
        await page.keyboard.press('Enter');
        // Fire leaves the game-over screen once it has shown for a while (a press on the title would start a game).
        for (let i = 0; i < 20 && dump.scene === 'GameScene'; ++i) {
            await step(page, 60);
            await page.keyboard.down('Space');
            await step(page, 3);
            await page.keyboard.up('Space');
            await step(page, 2);
            dump = await state(page);
        }
        assert.equal(dump.scene, 'TitleScene', name);
        assert.deepEqual(dump.title.scoreTable.map((row) => row.name), [INITIALS], name);
        assert.equal(dump.scoresServer, null, `${name}: no scores client runs`);
        assert.deepEqual(asked, ['/api/ticket'], `${name}: the page asked once`);
        assert.deepEqual(errorsIn(page), [], name);
        await context.close();
    }
});
