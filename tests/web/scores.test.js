// The page's world table: served by the real scores server, the page takes a ticket, plays a game,
// submits it with the initials typed on the keyboard, and shows the row the server accepted in the title's world
// table; served by any other web server, it plays with its local table alone and asks nothing more of the network.
//
// The server is build/ci's zenoblast-server (ZB_ZENOBLAST_SERVER names another, as scripts/test.sh does).
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { DESKTOP, useBrowser, startScoresServer, openPage, step, state } = require('./support');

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

// Steps the page a frame at a time, giving the network time between frames, until `predicate` holds for the dump
// (stepped: the answers the page fetched reach the game at a frame).
async function stepUntil(page, predicate, what, frames = 300) {
    let dump = await state(page);
    for (let i = 0; i < frames && !predicate(dump); ++i) {
        await step(page, 1);
        await page.waitForTimeout(30);
        dump = await state(page);
    }
    assert.ok(predicate(dump), `${what}: not reached in ${frames} frames (scene ${dump.scene})\n${page.messages.join('\n')}`);
    return dump;
}

const ticketsTaken = (page) => page.messages.filter((m) => m.includes('[SCORES] ticket taken')).length;

// A short game from the title to its initials entry: fire tapped for a few seconds, then the fighter left to the
// enemies. Tapping stops at the game over, or a tap would confirm the entry. The dump at the entry, or at a game
// over that scored nothing (it opens no entry).
async function playToTheEntry(page) {
    await step(page, 30);
    await page.keyboard.press('Enter');
    for (let i = 0; i < 28; ++i) {
        await page.keyboard.down('Space');
        await step(page, 4);
        await page.keyboard.up('Space');
        await step(page, 11);
        const now = await state(page);
        if (now.gameOver || now.initialsEntry)
            break;
    }
    let dump = await state(page);
    for (let i = 0; i < 100 && !dump.initialsEntry && !(dump.gameOver && dump.score === 0); ++i) {
        await step(page, 60);
        dump = await state(page);
    }
    return dump;
}

// Fire leaves the game-over screen once it has shown for a while (a press on the title would start a game).
async function leaveTheGameOver(page) {
    let dump = await state(page);
    for (let i = 0; i < 20 && dump.scene === 'GameScene'; ++i) {
        await step(page, 60);
        await page.keyboard.down('Space');
        await step(page, 3);
        await page.keyboard.up('Space');
        await step(page, 2);
        dump = await state(page);
    }
    return dump;
}

test('served by the scores server, a game played in the page goes in the world table with its initials', async () => {
    const context = await env.browser.newContext(DESKTOP);
    const page = await openPage(context, scores.url, '?stepped&overlay=off');
    await stepUntil(page, (d) => d.scoresServer && d.scoresServer.answered, 'the scores server answered the page');

    // The server's seed decides each game, and now and then one scores nothing and opens no entry: then the next
    // ticket's game is played, up to three.
    let over = null;
    for (let game = 1; game <= 3 && !over; ++game) {
        await stepUntil(page, () => ticketsTaken(page) >= game, `ticket ${game} taken`);
        const ended = await playToTheEntry(page);
        if (ended.initialsEntry)
            over = ended;
        else
            assert.equal((await leaveTheGameOver(page)).scene, 'TitleScene', 'past a pointless game');
    }
    assert.ok(over, 'a game in three opened the initials entry');
    assert.ok(over.score > 0, 'the game scored');
    assert.deepEqual(over.initialsEntry, { letters: 'AAA', cursor: 0, rank: 1 });
    for (const key of INITIALS_KEYS) {
        await page.keyboard.press(key);
        await step(page, 1);
    }
    const typed = await state(page);
    assert.deepEqual(typed.initialsEntry, { letters: INITIALS, cursor: 2, rank: 1 });
    // Enter takes them (pressed again should a press fall between the page's frames unseen).
    let taken = typed;
    for (let i = 0; i < 3 && taken.initialsEntry; ++i) {
        await page.keyboard.press('Enter');
        await step(page, 5);
        taken = await state(page);
    }
    assert.equal(taken.initialsEntry, null, 'the initials taken');
    assert.ok(page.messages.some((m) => m.includes(`${INITIALS} entered the score table`)), 'as typed');

    // Past the game-over screen, the title's world table holds the row the server accepted.
    assert.equal((await leaveTheGameOver(page)).scene, 'TitleScene');
    const title = await stepUntil(page, (d) => d.scene === 'TitleScene' && (d.title.worldTable || []).length > 0,
        'the world table on the title');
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
        let dump = await playToTheEntry(page);
        assert.ok(dump.initialsEntry, `${name}: the initials entry opened (score ${dump.score}, over ${dump.gameOver})`);
        for (const key of INITIALS_KEYS)
            await page.keyboard.press(key);
        await page.keyboard.press('Enter');
        dump = await leaveTheGameOver(page);
        assert.equal(dump.scene, 'TitleScene', name);
        assert.deepEqual(dump.title.scoreTable.map((row) => row.name), [INITIALS], name);
        assert.equal(dump.scoresServer, null, `${name}: no scores client runs`);
        assert.deepEqual(asked, ['/api/ticket'], `${name}: the page asked once`);
        assert.deepEqual(errorsIn(page), [], name);
        await context.close();
    }
});
