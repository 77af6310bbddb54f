// axe-core on the page in each layout. What the page can mend without changing its look it has mended; the
// violations left are listed here with the reason each stays.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useBrowser, newPage } = require('./support');

const AXE = require.resolve('axe-core/axe.min.js');

// rule id -> why it stays
const ACCEPTED = {
    // The page fixes its scale so that two-finger gestures on the touch zones never zoom the cabinet away.
    'meta-viewport': 'zooming is off so that touch play never zooms the page',
};

const env = useBrowser();

test('axe-core finds nothing beyond the accepted violations', async () => {
    const cases = [
        { name: 'web layout', options: { viewport: { width: 1366, height: 768 } } },
        { name: 'touch layout', options: { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true } },
    ];
    for (const { name, options } of cases) {
        const { context, page } = await newPage(env, { screen: options });
        await page.addScriptTag({ path: AXE });
        const { violations, review } = await page.evaluate(async () => {
            const result = await window.axe.run(document);
            const list = (items) => items.map((v) => ({ id: v.id, impact: v.impact, nodes: v.nodes.map((n) => n.target.join(' ')) }));
            return { violations: list(result.violations), review: list(result.incomplete) };
        });
        // What axe cannot decide by itself: the faint zone labels lie over the cabinet picture, whose colours it
        // cannot read.
        for (const r of review)
            console.log(`${name}: to review by eye ${r.id} on ${r.nodes.join(', ')}`);
        const unexpected = violations.filter((v) => !(v.id in ACCEPTED));
        assert.deepEqual(unexpected, [], `${name}: ${JSON.stringify(unexpected, null, 1)}`);
        for (const v of violations)
            console.log(`${name}: accepted ${v.id} (${v.impact}) on ${v.nodes.length} nodes: ${ACCEPTED[v.id]}`);
        // The landmarks and names the page gives.
        assert.equal(await page.locator('main').count(), 1);
        assert.equal(await page.locator('h1').count(), 1);
        assert.equal(await page.getAttribute('#game-canvas', 'role'), 'img');
        assert.ok((await page.getAttribute('#game-canvas', 'aria-label')).length > 0);
        await context.close();
    }
});
