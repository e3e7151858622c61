// The page as a workbench, in chromium: both programs listed beside their
// toolpaths, a report's line, a listing's line and a move in the picture
// each leading to the others, playback, zoom and move; and a 20 MB program
// listed and drawn while no task holds the page for more than 100 ms.
//
// NCABS_SCREENSHOT names the picture of the page in use it writes (the
// README's).

import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { examples, largeProgram, nativeRun, openPage, runTool, useBrowser, work } from './harness.mjs';

useBrowser();

// The text of the listing's chosen line, without its gutter.
async function chosenLine(page, listing) {
  return page.evaluate((id) => {
    const row = document.querySelector(`#${id} .row.selected`);
    return row ? { line: Number(row.dataset.line), text: row.lastChild.textContent, focused: row === document.activeElement,
      sign: row.firstChild.textContent.trim()[0] } : null;
  }, listing);
}

test('the program beside its picture: report links, lines and moves linked both ways, playback, zoom', async () => {
  const { page, context } = await openPage();
  await runTool(page, join(examples, 'drill_offsets.nc'), 'check', { start: ['0', '0', '50.'] });
  assert.match(await page.textContent('#verdict'), /differ/);
  // The listing shows a line without its end, CR LF or LF.
  const original = readFileSync(join(examples, 'drill_offsets.nc'), 'utf8').split('\n').map((l) => l.replace(/\r$/, ''));
  writeFileSync(join(work, 'drill_offsets.nc'), original.join('\n'));
  nativeRun('ncabs', ['drill_offsets.nc', 'drill_offsets_abs.nc'], '0 0 50.\n');
  const converted = readFileSync(join(work, 'drill_offsets_abs.nc'), 'utf8').split('\n').map((l) => l.replace(/\r$/, ''));

  // Both programs are listed whole, and the lines the report names are
  // marked by a sign in the gutter.
  assert.equal(await page.getAttribute('#original-lines', 'data-lines'), String(original.length - 1));
  const named = await page.$$eval('#original-lines .row.named', (rows) => rows.map((row) => Number(row.dataset.line)));
  assert.deepEqual(named, [4, 8, 12, 13, 14]);
  assert.equal((await page.textContent('#original-lines .row[data-line="8"] .gutter')).trim()[0], '!');

  // A report link: the listing's line is chosen, marked by a sign and
  // focused, and its moves are lit in the picture.
  await page.locator('#report a', { hasText: 'drill_offsets.nc:14' }).first().click();
  assert.deepEqual(await chosenLine(page, 'original-lines'),
    { line: 14, text: original[13], focused: true, sign: '▶' });
  assert.equal(await page.getAttribute('#picture', 'data-lit'), '0:14');
  // The README's picture of the page in use.
  if (process.env.NCABS_SCREENSHOT) await page.screenshot({ path: process.env.NCABS_SCREENSHOT, fullPage: true });
  // The converted program's line is a link to its listing.
  await page.locator('#report a', { hasText: 'drill_offsets_abs.nc:9' }).first().click();
  assert.deepEqual(await chosenLine(page, 'other-lines'), { line: 9, text: converted[8], focused: true, sign: '▶' });
  assert.equal(await page.getAttribute('#picture', 'data-lit'), '1:9');
  // A line clicked lights its moves; the keys move the choice.
  await page.click('#original-lines .row[data-line="10"]');
  assert.equal(await page.getAttribute('#picture', 'data-lit'), '0:10');
  await page.keyboard.press('ArrowDown');
  assert.equal((await chosenLine(page, 'original-lines')).line, 11);
  assert.equal(await page.getAttribute('#picture', 'data-lit'), '0:11');

  // A move clicked chooses its line: the first difference's mark stands on
  // the original's hole of line 8.
  await page.locator('#picture').scrollIntoViewIfNeeded();
  const mark = await page.locator('#top-view circle.mark').first().boundingBox();
  await page.mouse.click(mark.x + mark.width / 2, mark.y + mark.height / 2);
  assert.deepEqual(await chosenLine(page, 'original-lines'),
    { line: 8, text: original[7], focused: true, sign: '▶' });
  assert.equal(await page.getAttribute('#picture', 'data-lit'), '0:8');

  // Playback: the picture drawn up to a line holds fewer moves.
  const all = Number(await page.getAttribute('#picture', 'data-drawn'));
  await page.locator('#play-line').fill('9');
  await page.waitForFunction((n) => Number(document.getElementById('picture').dataset.drawn) < n, all);
  assert.equal(await page.textContent('#play-at'), '9');
  await page.click('#play');
  await page.waitForFunction((n) => Number(document.getElementById('picture').dataset.drawn) === n &&
    document.getElementById('play').textContent === 'Play', all);
  assert.match(await page.textContent('#play-at'), /\(all\)$/);

  // The picture zooms and moves, and its axis values stay in view.
  const before = await page.getAttribute('#picture svg', 'viewBox');
  await page.click('#zoom-in');
  assert.notEqual(await page.getAttribute('#picture svg', 'viewBox'), before);
  await page.click('#zoom-reset');
  assert.equal(await page.getAttribute('#picture svg', 'viewBox'), before);
  const box = await page.locator('#picture').boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width / 2 + 80, box.y + box.height / 2 + 40, { steps: 4 });
  await page.mouse.up();
  const [x, y] = (await page.getAttribute('#picture svg', 'viewBox')).split(' ').map(Number);
  const [x0, y0] = before.split(' ').map(Number);
  assert.ok(x < x0 && y < y0, `dragged right and down, the view moves left and up: ${before} to ${x} ${y}`);
  // Zoomed in, the canvas writes the axis values along the frame in view.
  for (let i = 0; i < 6; ++i) await page.click('#zoom-in');
  await page.waitForFunction(() => Number(document.getElementById('picture').dataset.axisValues) > 0);
  await context.close();
});

test('a 20 MB program is listed and drawn, and no task holds the page for more than 100 ms', async () => {
  const { page } = await openPage();
  await page.evaluate(() => {
    window.longTasks = [];
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) window.longTasks.push(`${Math.round(entry.duration)}@${Math.round(entry.startTime)}`);
    }).observe({ type: 'longtask' });
  });
  const program = largeProgram();
  await runTool(page, program, 'convert');
  assert.equal(await page.textContent('#verdict'), 'Done, and the same toolpath.');
  const lines = readFileSync(program, 'latin1').split('\n');
  // Every line is in the listing; only those in view are on the page.
  assert.equal(await page.getAttribute('#original-lines', 'data-lines'), String(lines.length - 1));
  await page.click('#original-lines .row[data-line="1"]');
  await page.keyboard.press('End');
  assert.deepEqual(await chosenLine(page, 'original-lines'),
    { line: lines.length - 1, text: lines[lines.length - 2], focused: true, sign: '▶' });
  assert.ok(await page.locator('#original-lines .row').count() < 40);
  // Half way down by the scroll bar: the lines there.
  await page.$eval('#original-lines', (box) => {
    box.scrollTop = (box.scrollHeight - box.clientHeight) / 2;
  });
  await page.waitForFunction(() => {
    const first = document.querySelector('#original-lines .row');
    return first && Number(first.dataset.line) > 100000;
  });
  const row = await page.$eval('#original-lines .row', (r) => [Number(r.dataset.line), r.lastChild.textContent]);
  assert.equal(row[1], lines[row[0] - 1]);
  // The picture draws the thinned toolpaths, and playback plays them.
  assert.ok(Number(await page.getAttribute('#picture', 'data-drawn')) > 10000);
  await page.locator('#play-line').fill(String(Math.floor(lines.length / 2)));
  await page.waitForFunction(() => !/all/.test(document.getElementById('play-at').textContent));
  await page.waitForTimeout(200);
  const longest = await page.evaluate(() => Math.max(0, ...window.longTasks.map((t) => Number(t.split('@')[0]))));
  console.log(`the longest task on the page's main thread: ${longest} ms (${await page.evaluate(() => window.longTasks.join(' '))})`);
  assert.ok(longest <= 100, `a task of ${longest} ms`);
});

test('on a phone, two fingers zoom the picture about the point between them', async () => {
  const { page } = await openPage({ width: 390, height: 844 }, { hasTouch: true, isMobile: true });
  await runTool(page, join(examples, 'drill_offsets.nc'), 'check', { start: ['0', '0', '50.'] });
  await page.locator('#picture').scrollIntoViewIfNeeded();
  const box = await page.locator('#picture').boundingBox();
  // The point of the picture under a point of the box, as the SVG fits its
  // viewBox (meet).
  const under = async (x, y) => page.evaluate(([px, py]) => {
    const holder = document.getElementById('picture');
    const rect = holder.getBoundingClientRect();
    const [vx, vy, vw, vh] = holder.querySelector('svg').getAttribute('viewBox').split(' ').map(Number);
    const scale = Math.min(rect.width / vw, rect.height / vh);
    return [vx + (px - rect.left - (rect.width - vw * scale) / 2) / scale,
      vy + (py - rect.top - (rect.height - vh * scale) / 2) / scale, vw];
  }, [x, y]);
  const x = box.x + box.width * 0.3;
  const y = box.y + box.height * 0.4;
  const before = await under(x, y);
  const cdp = await page.context().newCDPSession(page);
  const touch = (type, apart) => cdp.send('Input.dispatchTouchEvent', {
    type,
    touchPoints: type === 'touchEnd' ? [] : [{ x: x - apart, y, id: 1 }, { x: x + apart, y, id: 2 }],
  });
  await touch('touchStart', 20);
  for (const apart of [40, 60, 80]) await touch('touchMove', apart);
  await touch('touchEnd', 0);
  const after = await under(x, y);
  // Fingers four times as far apart: a quarter of the width in view, and
  // the point between them where it was.
  assert.ok(Math.abs(after[2] - before[2] / 4) < before[2] * 0.01, `${before} to ${after}`);
  assert.ok(Math.hypot(after[0] - before[0], after[1] - before[1]) < before[2] * 0.005, `${before} to ${after}`);
  // The wheel zooms about the point under the pointer too.
  await page.mouse.move(x, y);
  await page.mouse.wheel(0, -100);
  await page.waitForFunction((w) => Number(document.querySelector('#picture svg').getAttribute('viewBox')
    .split(' ')[2]) < w * 0.9, after[2]);
  const wheeled = await under(x, y);
  assert.ok(Math.hypot(wheeled[0] - before[0], wheeled[1] - before[1]) < before[2] * 0.005, `${before} to ${wheeled}`);
});
