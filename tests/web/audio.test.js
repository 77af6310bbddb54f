// Sound in the page: the AudioContext waits for the first gesture, then runs, and the game's samples reach it.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useBrowser, newPage, step, state, hooks } = require('./support');

// No autoplay exception: the page must wait for a real gesture, as on any browser.
const env = useBrowser();

// The page plays through an AudioWorklet where the browser has one (as chromium on a loopback address does), and
// through a ScriptProcessorNode where it has not; "audio=script" takes the second path on purpose.
const paths = [
    { query: '?stepped', path: 'worklet' },
    { query: '?stepped&audio=script', path: 'script-processor' },
];

for (const { query, path } of paths) {
    test(`the first key press starts the audio, and the intro music reaches it (${path})`, async () => {
        const { context, page } = await newPage(env, { screen: {}, query });
        await page.waitForFunction(() => window.zenoblast.introFrames > 0, null, { timeout: 20000 });
        const before = await hooks.audio(page);
        assert.notEqual(before.state, 'running');

        // The title screen takes a start once its 0.3 s cooldown is over.
        await step(page, 30);
        await page.keyboard.press('Enter');
        await step(page, 5);
        await page.waitForFunction(() => window.zenoblast.audio().state === 'running', null, { timeout: 10000 });
        // The game starts with its intro music: what the context plays is no longer silence. The figures come from
        // the end of the path: the worklet's processor, or the ScriptProcessorNode's callback.
        await page.waitForFunction(() => window.zenoblast.audio().peak > 0.05, null, { timeout: 20000 });
        const after = await hooks.audio(page);
        assert.equal(after.path, path);
        assert.ok(after.blocks > 0 && after.frames > 0);
        assert.equal((await state(page)).scene, 'GameScene');
        await context.close();
    });
}
