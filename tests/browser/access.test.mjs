// The page for everyone who uses it: axe-core finds no violation with the
// results shown, light and dark; focus stays on Run or goes to the result;
// Esc cancels; the dark theme follows the system; on a phone the tool
// choices wrap as whole labels and nothing runs off the side.
//
// NCABS_SHOTS names a folder for pictures of the page on a desktop and a
// phone, light and dark.

import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { test } from 'node:test';
import { examples, largeProgram, openPage, runTool, useBrowser } from './harness.mjs';

useBrowser();

const axePath = createRequire(import.meta.url).resolve('axe-core/axe.min.js');

async function violations(page) {
  await page.addScriptTag({ path: axePath });
  return page.evaluate(async () => {
    const result = await window.axe.run(document, { resultTypes: ['violations'] });
    return result.violations.map((v) => `${v.id}: ${v.help} (${v.nodes.map((n) => n.target.join(' ')).join(', ')})`);
  });
}

async function shot(page, name) {
  if (!process.env.NCABS_SHOTS) return;
  mkdirSync(process.env.NCABS_SHOTS, { recursive: true });
  await page.screenshot({ path: join(process.env.NCABS_SHOTS, `${name}.png`), fullPage: true });
}

for (const [size, viewport] of [['desktop', { width: 1366, height: 768 }], ['phone', { width: 390, height: 844 }]]) {
  for (const scheme of ['light', 'dark']) {
    test(`${size}, ${scheme}: no axe-core violation with the results shown, and the layout holds`, async () => {
      const { page } = await openPage(viewport);
      await page.emulateMedia({ colorScheme: scheme });
      const background = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
      assert.equal(background, scheme === 'dark' ? 'rgb(23, 25, 28)' : 'rgb(255, 255, 255)');
      assert.deepEqual(await violations(page), [], 'the page as it opens');
      await runTool(page, join(examples, 'drill_offsets.nc'), 'check', { start: ['0', '0', '50.'] });
      await page.locator('#report a', { hasText: 'drill_offsets.nc:14' }).first().click();
      assert.deepEqual(await violations(page), [], 'with the report, the listings and the picture');
      // Each tool's label is one piece, on one line.
      const pieces = await page.$$eval('.tools label', (labels) => labels.map((label) => label.getClientRects().length));
      assert.deepEqual(pieces, [1, 1, 1, 1]);
      const heights = await page.$$eval('.tools label', (labels) => labels.map((label) => label.offsetHeight));
      assert.ok(heights.every((height) => height < 30), `one line each: ${heights}`);
      // Nothing runs off the side.
      const [scrollWidth, innerWidth] = await page.evaluate(() => [document.documentElement.scrollWidth, innerWidth]);
      assert.ok(scrollWidth <= innerWidth, `${scrollWidth} px wide in a window of ${innerWidth}`);
      await shot(page, `${size}-${scheme}`);
    });
  }
}

test('focus stays on Run or goes to the result, never to the page; Esc cancels a run', async () => {
  const { page } = await openPage();
  await page.setInputFiles('#file', join(examples, 'mill_arcs.nc'));
  await page.focus('#run');
  const before = await page.evaluate(() => Number(document.body.dataset.shownRuns || 0));
  await page.keyboard.press('Enter');
  await page.waitForFunction((n) => Number(document.body.dataset.shownRuns || 0) > n, before);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'verdict');
  // The picture is one described figure: its differences are its text.
  assert.equal(await page.getAttribute('#picture-box', 'aria-describedby'), 'picture-alternative');
  assert.equal(await page.textContent('#differences li'), 'None: the two toolpaths are the same.');
  assert.equal(await page.getAttribute('#picture svg', 'aria-hidden'), 'true');
  const shapeTitles = await page.$$eval('#picture title', (titles) => titles.filter((t) => /:\d+$/.test(t.textContent)).length);
  assert.equal(shapeTitles, 0, 'no title for each shape');

  await page.setInputFiles('#file', largeProgram());
  await page.check('input[name="tool"][value="expand"]');
  await page.click('#run');
  await page.waitForFunction(() => document.getElementById('progress').value > 0);
  await page.keyboard.press('Escape');
  assert.match(await page.textContent('#verdict'), /^Cancelled/);
  assert.notEqual(await page.evaluate(() => document.activeElement.tagName), 'BODY');
});
