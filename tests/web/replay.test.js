// Replays in the page, and the same game in the browser and natively: a game played in the page in real time with
// real key presses plays back in the native program to the same state hash, a replay the native program recorded
// plays in the page to the same hash, and the page keeps its games across visits, plays a dropped file or a linked
// one, and says so when a file is no replay.
//
// The native program is build/ci's (ZB_ZENOBLAST names another, as scripts/test.sh does).
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { test, after } = require('node:test');
const assert = require('node:assert/strict');
const { useBrowser, newPage, openPage, step, state, until } = require('./support');

const ZENOBLAST = process.env.ZB_ZENOBLAST || path.resolve(__dirname, '../../build/ci/zenoblast');

const env = useBrowser();
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'zb-web-replay-'));
after(() => fs.rmSync(scratch, { recursive: true, force: true }));

// Runs the native program headless: {status, stdout, stderr}. Its store is a scratch folder, never the user's.
function native(args) {
    assert.ok(fs.existsSync(ZENOBLAST), `the native program ${ZENOBLAST} is not built (cmake --build build/ci)`);
    const run = spawnSync(ZENOBLAST, ['--headless', ...args], { encoding: 'utf8', timeout: 120000 });
    return { status: run.status, stdout: run.stdout, stderr: run.stderr };
}

// Plays a replay file natively with its recorded frame times and checks every recorded hash: the program's state
// dump at the end, and what it printed.
function playNatively(file) {
    const dump = path.join(scratch, path.basename(file) + '.json');
    const run = native(['--replay', file, '--dump-state', dump]);
    assert.equal(run.status, 0, `native playback of ${file}: ${run.stdout}${run.stderr}`);
    return { dump: JSON.parse(fs.readFileSync(dump, 'utf8')), stdout: run.stdout };
}

async function lastReplay(page) {
    const bytes = await page.evaluate(() => {
        const replay = window.zenoblast.lastReplay();
        return replay ? Array.from(replay) : null;
    });
    return bytes ? Buffer.from(bytes) : null;
}

async function playInPage(page, bytes) {
    return page.evaluate((data) => window.zenoblast.playReplay(new Uint8Array(data)), Array.from(bytes));
}

// Steps a playing replay one display refresh at a time near its end, so the dump is read at its last recorded
// frame (after it the game runs on by itself for a while). A refresh may run no recorded frame: the pace is the
// recording's, not the display's.
async function stepToEnd(page, frames, dtMs) {
    for (let i = 0; i < 3 && !(await state(page)).replay; ++i)
        await step(page, 1, dtMs);
    for (;;) {
        const dump = await state(page);
        assert.ok(dump.replay, `the replay stopped playing at frame ${dump.frame} (scene ${dump.scene})`);
        assert.equal(dump.replay.parted, null, `the game parted from the recording at second ${dump.replay.parted}`);
        const left = frames - dump.replay.frame;
        if (left <= 0)
            return dump;
        await step(page, left > 40 ? 30 : 1, dtMs);
    }
}

// A short game the native program records from an input script (made once, for the tests that need one).
let nativeReplay = null;
function recordNatively() {
    if (nativeReplay)
        return nativeReplay;
    const script = path.join(scratch, 'input.txt');
    fs.writeFileSync(script, ['5 down Space', '6 up Space', '10 down Left', '80 down Space', '81 up Space',
        '120 up Left', '121 down Right', '200 down Space', '260 up Space', '300 up Right', '320 down Z', '500 up Z',
        ''].join('\n'));
    const file = path.join(scratch, 'native.zbreplay');
    const record = native(['--scene', 'game', '--seed', '23', '--frames', '660', '--input', script, '--store',
        path.join(scratch, 'store'), '--record', file]);
    assert.equal(record.status, 0, record.stderr);
    nativeReplay = file;
    return file;
}

test('a game played in the page in real time plays back natively to the same state', async () => {
    // Real time: the page runs on its animation frames (uneven in a software-drawn headless browser), and the
    // keys are the browser's own key events.
    const { context, page } = await newPage(env, { query: '?overlay=off' });
    await page.waitForTimeout(500); // past the title's start cooldown
    await page.keyboard.press('Enter');
    await until(page, (d) => d.scene === 'GameScene', 'a game started');
    await page.keyboard.down('ArrowLeft');
    await page.keyboard.down('Space');
    await page.waitForTimeout(900);
    await page.keyboard.up('Space');
    await page.keyboard.up('ArrowLeft');
    await page.keyboard.down('ArrowRight');
    for (let i = 0; i < 6; ++i) {
        await page.keyboard.press('Space');
        await page.waitForTimeout(250);
    }
    await page.keyboard.up('ArrowRight');
    await page.keyboard.press('KeyZ');
    await page.waitForTimeout(600);
    await page.keyboard.press('KeyP');
    const played = await until(page, (d) => d.paused === true, 'the game paused');
    assert.ok(played.stats.shotsFired > 0, 'the game was played');
    await page.keyboard.press('KeyQ');
    await until(page, (d) => d.scene === 'TitleScene', 'the game left');

    const bytes = await lastReplay(page);
    assert.ok(bytes && bytes.length > 16, 'the page recorded the game');
    assert.equal(bytes.subarray(0, 8).toString('latin1'), 'ZBREPLAY');
    const file = path.join(scratch, 'from-page.zbreplay');
    fs.writeFileSync(file, bytes);
    const { dump, stdout } = playNatively(file);
    assert.equal(dump.score, played.score, stdout);
    assert.equal(dump.stats.shotsFired, played.stats.shotsFired);
    assert.match(stdout, new RegExp(`^score ${played.score} frame \\d+`, 'm'));
    await context.close();
});

test('a replay recorded natively plays in the page to the same state hash', async () => {
    const file = recordNatively();
    const { dump: expected } = playNatively(file);
    assert.equal(expected.replay.frames, 660);

    const { context, page } = await newPage(env, { query: '?stepped&overlay=off' });
    assert.equal(await playInPage(page, fs.readFileSync(file)), true);
    const dump = await stepToEnd(page, 660, 1000 / 60);
    assert.deepEqual(dump.replay, expected.replay);
    assert.equal(dump.score, expected.score);
    assert.deepEqual(dump.fighter, expected.fighter);
    await context.close();
});

test('the page keeps the last game and the best ten in its storage', async () => {
    const context = await env.browser.newContext();
    let page = await openPage(context, env.server.url, '?stepped&overlay=off');
    assert.equal(await lastReplay(page), null);
    await step(page, 1);
    assert.equal((await state(page)).bestReplay, false);
    await step(page, 30);
    await page.keyboard.press('Enter');
    await step(page, 120);
    await page.keyboard.press('KeyP');
    await step(page, 2);
    await page.keyboard.press('KeyQ');
    await step(page, 5);
    const recorded = await lastReplay(page);
    assert.ok(recorded, 'the game was recorded when the player left it');
    // The kept copy is written asynchronously: another visit finds it once the write is done.
    await page.waitForFunction(() => new Promise((resolve) => {
        const open = indexedDB.open('zenoblast-replays');
        open.onsuccess = () => {
            const get = open.result.transaction('replays').objectStore('replays').get('last');
            get.onsuccess = () => resolve(get.result !== undefined);
        };
    }));
    await page.close();
    page = await openPage(context, env.server.url, '?stepped&overlay=off');
    assert.deepEqual(await lastReplay(page), recorded);
    await step(page, 1);
    assert.equal((await state(page)).bestReplay, true);

    // Twelve more games by score: the best ten stay, an equal score does not push out the older game.
    const kept = await page.evaluate(async () => {
        const module = window.zenoblast.module;
        const scores = [500, 100, 900, 300, 700, 200, 800, 600, 400, 1000, 50, 100];
        for (let i = 0; i < scores.length; ++i)
            await module.zbKeepReplay(new Uint8Array([i]), scores[i], 1000 + i);
        await new Promise((resolve) => setTimeout(resolve, 200));
        return new Promise((resolve) => {
            const open = indexedDB.open('zenoblast-replays');
            open.onsuccess = () => {
                const all = open.result.transaction('replays').objectStore('replays').getAll(
                    IDBKeyRange.bound('best:', 'best;', false, true));
                all.onsuccess = () => resolve(all.result.map((r) => [r.score, r.date]).sort((a, b) => b[0] - a[0]));
            };
        });
    });
    const scores = kept.map(([score]) => score);
    assert.deepEqual(scores.slice(0, 9), [1000, 900, 800, 700, 600, 500, 400, 300, 200]);
    assert.equal(scores.length, 10);
    assert.deepEqual(kept[9], [100, 1001], 'the older of two equal scores is kept');
    await context.close();
});

test('a replay dropped on the page or linked by ?replay= plays; a file that is none is said in the page', async () => {
    const good = fs.readFileSync(recordNatively());
    const steppedQuery = '?stepped&overlay=off';
    const cases = [
        { name: 'linked', query: steppedQuery + '&replay=shared/game.zbreplay', serve: good },
        { name: 'link to nothing', query: steppedQuery + '&replay=shared/none.zbreplay',
            problem: /could not be loaded \(the server answered 404\)/ },
        { name: 'linked, not a replay', query: steppedQuery + '&replay=shared/game.zbreplay',
            serve: Buffer.from('<html>'), problem: /cannot be played: not a replay/ },
        { name: 'dropped', drop: good },
        { name: 'dropped random bytes', drop: Buffer.from('ZBREPLAY and then nothing of the kind'),
            problem: /cannot be played: .+/ },
        { name: 'dropped truncated', drop: good.subarray(0, good.length >> 1), problem: /cannot be played: .+/ },
    ];
    for (const { name, query, serve, drop, problem } of cases) {
        const context = await env.browser.newContext();
        if (serve)
            await context.route('**/shared/game.zbreplay', (route) => route.fulfill({ status: 200, body: serve }));
        const page = await openPage(context, env.server.url, query || steppedQuery);
        if (drop) {
            await page.evaluate((data) => {
                const transfer = new DataTransfer();
                transfer.items.add(new File([new Uint8Array(data)], 'game.zbreplay'));
                const drop = new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true });
                document.body.dispatchEvent(drop);
            }, Array.from(drop));
        }
        if (problem) {
            await page.waitForFunction(() => window.zenoblast.replayProblem !== null);
            assert.match(await page.evaluate(() => window.zenoblast.replayProblem), problem, name);
            assert.equal(await page.locator('#replay-message').isVisible(), true, name);
            assert.match(await page.locator('#replay-message').textContent(), problem, name);
            await step(page, 2);
            assert.equal((await state(page)).scene, 'TitleScene', name);
        } else {
            // Stepped: the replay starts at the next frame once it has come.
            await page.waitForFunction(() => {
                window.zenoblast.step(1);
                return window.zenoblast.state().replay !== null;
            });
            await step(page, 10);
            const dump = await state(page);
            assert.equal(dump.replay.source, 'file', name);
            assert.ok(dump.replay.frame > 0, name);
            assert.equal(await page.locator('#replay-message').isVisible(), false, name);
        }
        await context.close();
    }
});

// Steps the page in stepped mode until the dump satisfies `predicate` (given as text, run in the page on the dump),
// at most `limit` frames; answers the dumps' scene, demo and replay source as they went, and the last dump.
async function stepUntil(page, predicate, limit) {
    return page.evaluate(([test, most]) => {
        const done = new Function('d', 'return ' + test);
        const seen = [];
        let dump = window.zenoblast.state();
        for (let frames = 0; frames < most && !done(dump); frames += 10) {
            window.zenoblast.step(10);
            dump = window.zenoblast.state();
            const what = dump.scene + (dump.demo ? ':demo' : '') + (dump.replay ? ':' + dump.replay.source : '');
            if (seen[seen.length - 1] !== what)
                seen.push(what);
        }
        return { seen, dump };
    }, [predicate, limit]);
}

test('an idle title shows the demo, then the best kept replay labelled REPLAY; a key leaves it', async () => {
    const context = await env.browser.newContext();
    let page = await openPage(context, env.server.url, '?stepped&overlay=off');
    // A short game of this visit is the best kept, handed to the game as soon as it is kept.
    await step(page, 30);
    await page.keyboard.press('Enter');
    await page.keyboard.down('Space');
    await step(page, 200);
    await page.keyboard.up('Space');
    await page.keyboard.press('KeyP');
    await step(page, 2);
    await page.keyboard.press('KeyQ');
    await step(page, 5);
    const recorded = await lastReplay(page);
    assert.ok(recorded, 'the game was recorded');
    const cycle = async (what) => {
        // A minute and a half of game time covers the idle count, the 30 s demo, the table and the idle count again.
        const { seen, dump } = await stepUntil(page, 'd.replay && d.replay.source === "best"', 6000);
        assert.equal(dump.replay?.source, 'best', `${what}: the attract mode went ${seen.join(' > ')}`);
        assert.ok(seen.includes('GameScene:demo'), `${what}: the demo comes first (${seen.join(' > ')})`);
        return dump;
    };
    let dump = await cycle('this visit');
    await step(page, 60);
    assert.ok((await state(page)).replay.frame > 0, 'the replay plays');
    await page.keyboard.press('KeyA');
    await step(page, 5);
    dump = await state(page);
    assert.equal(dump.scene, 'TitleScene', 'a key leaves the replay for the title');

    // Another visit finds it in the page's storage and shows it in its turn.
    await page.waitForFunction(() => new Promise((resolve) => {
        const open = indexedDB.open('zenoblast-replays');
        open.onsuccess = () => {
            const all = open.result.transaction('replays').objectStore('replays').count(
                IDBKeyRange.bound('best:', 'best;', false, true));
            all.onsuccess = () => resolve(all.result > 0);
        };
    }));
    await page.close();
    page = await openPage(context, env.server.url, '?stepped&overlay=off');
    await step(page, 1);
    assert.equal((await state(page)).bestReplay, true);
    dump = await cycle('the next visit');
    assert.ok(dump.replay.frames > 0);
    await context.close();
});
