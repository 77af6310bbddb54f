// axe-core on the page in each layout, with every part of the page on screen (axe leaves out what lies below the
// fold, so a window of a laptop's height would hide the footer from it). What the page can mend without changing
// its look it has mended; the violations left are listed here, node by node, with the reason each stays.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useBrowser, newPage } = require('./support');

const AXE = require.resolve('axe-core/axe.min.js');

// rule id -> the nodes where it stays, and why
const ACCEPTED = {
    'meta-viewport': {
        nodes: ['meta[name="viewport"]'],
        why: 'the page fixes its scale so that two-finger play on the touch zones never zooms the page away',
    },
    'color-contrast': {
        nodes: ['#web-note', '#web-controls'],
        why: 'the footer\'s note and controls line are the accent blue dimmed to 50 % and 35 % (2.2:1 and 1.6:1) ' +
            'by the page\'s design, below the buttons; the controls are also named in the game\'s own label',
    },
};

const env = useBrowser();

test('axe-core finds nothing beyond the accepted violations', async () => {
    const touch = { hasTouch: true, isMobile: true };
    const cases = [
        { name: 'web layout', screen: { viewport: { width: 1366, height: 1200 } }, last: '#web-controls' },
        { name: 'touch layout, upright', screen: { viewport: { width: 390, height: 844 }, ...touch }, last: '#touch-fire' },
        { name: 'touch layout, sideways', screen: { viewport: { width: 844, height: 390 }, ...touch }, last: '#touch-fire' },
    ];
    for (const { name, screen, last } of cases) {
        const { context, page } = await newPage(env, { screen });
        // The download button shows where the server has the package; here it is shown to be checked too.
        await page.evaluate(() => document.getElementById('download').removeAttribute('hidden'));
        const bottom = await page.$eval(last, (e) => e.getBoundingClientRect().bottom);
        assert.ok(bottom <= screen.viewport.height, `${name}: ${last} is on screen for axe to read`);
        await page.addScriptTag({ path: AXE });
        const { violations, review } = await page.evaluate(async () => {
            const result = await window.axe.run(document);
            const list = (items) =>
                items.map((v) => ({ id: v.id, impact: v.impact, nodes: v.nodes.map((n) => n.target.join(' ')) }));
            return { violations: list(result.violations), review: list(result.incomplete) };
        });
        // What axe cannot decide by itself: upright, the faint zone labels lie over the cabinet picture, whose
        // colours it cannot read (the screenshots show them).
        for (const r of review)
            console.log(`${name}: to review by eye ${r.id} on ${r.nodes.join(', ')}`);
        const unexpected = violations
            .map((v) => ({ ...v, nodes: v.nodes.filter((n) => !(ACCEPTED[v.id]?.nodes ?? []).includes(n)) }))
            .filter((v) => v.nodes.length > 0);
        assert.deepEqual(unexpected, [], `${name}: ${JSON.stringify(unexpected, null, 1)}`);
        for (const v of violations)
            console.log(`${name}: accepted ${v.id} (${v.impact}) on ${v.nodes.join(', ')}: ${ACCEPTED[v.id].why}`);
        // The landmarks and names the page gives.
        assert.equal(await page.locator('main').count(), 1);
        assert.equal(await page.locator('h1').count(), 1);
        assert.equal(await page.getAttribute('#game-canvas', 'role'), 'img');
        assert.ok((await page.getAttribute('#game-canvas', 'aria-label')).length > 0);
        await context.close();
    }
});
