// The page (build/web) in Debian's chromium, driven by playwright-core, as a
// machinist uses it: each example opened through the file input and run by
// each tool, the program made downloaded and held to the native tools'
// bytes; the report's links and the picture; a refused program; a 20 MB
// program that converts while the page stays responsive, its progress
// moving, and one cancelled; no request leaving the page once loaded.
//
//   NCABS_WEB=build/web NCABS_NATIVE=build/release npm test
//
// NCABS_SCREENSHOT names the picture of the page in use it writes (the
// README's). NCABS_FIGURES=1 also times a 20 MB conversion in the page and
// under Node's WASI, and prints both.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync, existsSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { basename, extname, join, resolve } from 'node:path';
import { after, afterEach, before, describe, test } from 'node:test';
import { chromium } from 'playwright-core';

const root = resolve(import.meta.dirname, '../..');
const web = resolve(root, process.env.NCABS_WEB || 'build/web');
const native = resolve(root, process.env.NCABS_NATIVE || 'build/release');
const examples = join(root, 'examples');
const work = mkdtempSync(join(tmpdir(), 'ncabs-page-'));

const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm' };
let server;
let origin;
let browser;

before(async () => {
  server = createServer((request, response) => {
    const path = join(web, decodeURIComponent(new URL(request.url, 'http://x').pathname).replace(/^\/$/, '/index.html'));
    if (!path.startsWith(web) || !existsSync(path)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': types[extname(path)] || 'application/octet-stream' });
    response.end(readFileSync(path));
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  origin = `http://127.0.0.1:${server.address().port}`;
  browser = await chromium.launch({
    executablePath: process.env.NCABS_CHROMIUM || '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
});

after(async () => {
  await browser?.close();
  server?.close();
  rmSync(work, { recursive: true, force: true });
});

// The contexts a test opened, closed after it even when it fails, so that a
// page left open does not hold the focus the next test's page needs.
const openContexts = new Set();
afterEach(async () => {
  for (const context of openContexts) await context.close();
  openContexts.clear();
});

// A page loaded and ready, with every request it makes from then on.
async function openPage(viewport = { width: 1366, height: 768 }) {
  const context = await browser.newContext({ acceptDownloads: true, viewport });
  openContexts.add(context);
  context.on('close', () => openContexts.delete(context));
  const page = await context.newPage();
  const requests = [];
  page.on('request', (request) => requests.push(request.url()));
  await page.goto(origin);
  await page.waitForSelector('body[data-ready="yes"]');
  return { page, context, requests };
}

async function runTool(page, program, tool, { start = ['', '', ''], second = null, control = '' } = {}) {
  await page.setInputFiles('#file', program);
  await page.check(`input[name="tool"][value="${tool}"]`);
  await page.fill('#start-x', start[0]);
  await page.fill('#start-y', start[1]);
  await page.fill('#start-z', start[2]);
  await page.selectOption('#control', control);
  if (second) await page.setInputFiles('#second', second);
  await page.click('#run');
  await page.waitForFunction(() => document.getElementById('cancel').disabled &&
    !/^Running/.test(document.getElementById('verdict').textContent));
}

async function downloaded(page) {
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
  return { name: download.suggestedFilename(), bytes: readFileSync(await download.path()) };
}

function nativeRun(tool, args, input = '') {
  try {
    execFileSync(join(native, tool), args, { cwd: work, input, stdio: ['pipe', 'ignore', 'ignore'] });
  } catch {
    // The status is the report's; the bytes are what is compared.
  }
}

const programs = readdirSync(examples).filter((name) => name.endsWith('.nc'));

describe('every example, by every tool, makes the native tools\' bytes', () => {
  for (const name of programs) {
    test(name, async () => {
      const { page, context } = await openPage();
      const program = join(examples, name);
      const stem = basename(name, '.nc');
      const answers = existsSync(join(examples, `${stem}.answers`))
        ? readFileSync(join(examples, `${stem}.answers`), 'utf8').trim().split(/\s+/) : ['', '', ''];

      // Convert: ncabs's bytes, the example's own .expected.
      await runTool(page, program, 'convert', { start: answers });
      const converted = await downloaded(page);
      assert.equal(converted.name, `${stem}_abs.nc`);
      assert.deepEqual(converted.bytes, readFileSync(join(examples, `${stem}.expected`)));
      assert.ok(await page.locator('#picture svg').isVisible(), 'the toolpaths are shown');

      // Expand and expand flat, from the start typed to ncabs: the native
      // tool's bytes.
      const start = answers.every((v) => v === '') ? [] : ['--start', answers.join(',')];
      for (const [tool, suffix, flags] of [['expand', 'exp', []], ['flat', 'flat', ['--flat']]]) {
        await runTool(page, program, tool, { start: answers });
        const verdict = await page.textContent('#verdict');
        const out = join(work, `${stem}_${suffix}.nc`);
        rmSync(out, { force: true });
        nativeRun('ncabs-expand', [...flags, ...start, program, out]);
        if (existsSync(out)) {
          assert.match(verdict, /same toolpath/, `${tool}: ${verdict}`);
          const got = await downloaded(page);
          assert.equal(got.name, `${stem}_${suffix}.nc`);
          assert.deepEqual(got.bytes, readFileSync(out), `${tool} ${name}`);
        } else {
          assert.ok(await page.isDisabled('#download'), `${tool}: nothing to download where the native tool writes none`);
        }
      }

      // Check: ncabs's own conversion, the report as ncabs-check writes it.
      await runTool(page, program, 'check', { start: answers });
      const report = await page.textContent('#report');
      writeFileSync(join(work, `${stem}.nc`), readFileSync(program));
      nativeRun('ncabs', [`${stem}.nc`, `${stem}_abs.nc`], answers.join(' ') + '\n');
      let nativeReport;
      try {
        nativeReport = execFileSync(join(native, 'ncabs-check'),
          [...start, '--plot', 'picture.svg', `${stem}.nc`, `${stem}_abs.nc`], { cwd: work, encoding: 'utf8' });
      } catch (error) {
        nativeReport = error.stdout;
      }
      assert.ok(nativeReport.trim() !== '' && report.includes(nativeReport.trim()), `${name}:\n${nativeReport}\n${report}`);
      await context.close();
    });
  }
});

test('the check report links each line to the program, and the picture is shown', async () => {
  const { page, context } = await openPage();
  await runTool(page, join(examples, 'drill_offsets.nc'), 'check', { start: ['0', '0', '50.'] });
  assert.match(await page.textContent('#verdict'), /differ/);
  const link = page.locator('#report a', { hasText: 'drill_offsets.nc:14' }).first();
  await link.click();
  assert.equal(await page.textContent('#program-view-title'), 'drill_offsets.nc, line 14');
  const here = await page.textContent('#program-lines .here');
  const line14 = readFileSync(join(examples, 'drill_offsets.nc'), 'utf8').split('\n')[13].replace(/\r$/, '');
  assert.ok(here.includes(line14), here);
  assert.equal(await page.locator('#picture svg #top-view').count(), 1);
  // The README's picture of the page in use.
  if (process.env.NCABS_SCREENSHOT) await page.screenshot({ path: process.env.NCABS_SCREENSHOT, fullPage: true });
  // The line of the converted program the report names is a link too.
  await page.locator('#report a', { hasText: 'drill_offsets_abs.nc:9' }).first().click();
  assert.equal(await page.textContent('#program-view-title'), 'drill_offsets_abs.nc, line 9');
  assert.match(await page.textContent('#program-lines .here'), /^\s+9  \S/);
  // The picture zooms and moves.
  const before = await page.getAttribute('#picture svg', 'viewBox');
  await page.click('#zoom-in');
  assert.notEqual(await page.getAttribute('#picture svg', 'viewBox'), before);
  await page.click('#zoom-reset');
  assert.equal(await page.getAttribute('#picture svg', 'viewBox'), before);
  await page.locator('#picture').scrollIntoViewIfNeeded();
  const box = await page.locator('#picture').boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width / 2 + 80, box.y + box.height / 2 + 40, { steps: 4 });
  await page.mouse.up();
  const [x, y] = (await page.getAttribute('#picture svg', 'viewBox')).split(' ').map(Number);
  const [x0, y0] = before.split(' ').map(Number);
  assert.ok(x < x0 && y < y0, `dragged right and down, the view moves left and up: ${before} to ${x} ${y}`);
  await context.close();
});

test('a converted program dropped as the second file is checked against the first', async () => {
  const { page, context } = await openPage();
  await page.check('input[name="tool"][value="check"]');
  await runTool(page, join(examples, 'mill_arcs.nc'), 'check', { second: join(examples, 'mill_arcs.expected') });
  assert.equal(await page.textContent('#verdict'), 'The same toolpath.');
  assert.match(await page.textContent('#report'),
    /^ncabs-check --plot picture\.svg mill_arcs\.nc mill_arcs\.expected  \(exit status 0\)\nsame toolpath: /);
  assert.ok(await page.isDisabled('#download'), 'a check makes no program');
  await context.close();
});

test('a refused program shows the tool\'s message at its line', async () => {
  const { page, context } = await openPage();
  const program = join(work, 'macro.nc');
  writeFileSync(program, 'G92 X0 Y0 Z0\nG91 G01 X1. F100\n#3000=1 (TOOL BROKEN)\nM30\n');
  await runTool(page, program, 'expand');
  assert.match(await page.textContent('#verdict'), /Not expanded/);
  const report = await page.textContent('#report');
  assert.ok(report.includes('macro.nc:3: not followed: macro alarm 3001 (TOOL BROKEN): the control stops here'), report);
  assert.ok(await page.isDisabled('#download'));
  await context.close();
});

test('a larger program than the page runs is refused with the sentence that says so', async () => {
  const { page, context } = await openPage();
  const program = join(work, 'huge.nc');
  writeFileSync(program, Buffer.alloc(101 * 1024 * 1024, 'G91 X1.\n'));
  await page.setInputFiles('#file', program);
  rmSync(program);
  await page.waitForFunction(() => /huge/.test(document.getElementById('loaded').textContent));
  assert.equal(await page.textContent('#loaded'),
    'huge.nc is 101.0 MB. Programs of up to 100 MB are run in this page; for a larger one, use the command-line tools.');
  assert.ok(await page.isDisabled('#run'));
  await context.close();
});

// A 20 MB surfacing program in G91.
function largeProgram() {
  const path = join(work, 'surface.nc');
  if (existsSync(path)) return path;
  const lines = ['%', 'O2000 (SURFACE)', 'G21 G17', 'G92 X0 Y0 Z10.', 'G91 G01 Z-10.5 F800'];
  let size = 0;
  for (let i = 0; size < 20 * 1024 * 1024; ++i) {
    const line = i % 2 === 0 ? `X120.${i % 10}00 Y0.250` : `X-120.${i % 10}00 Y0.250`;
    lines.push(line);
    size += line.length + 1;
  }
  lines.push('G00 Z20.', 'M30', '%');
  writeFileSync(path, lines.join('\n') + '\n');
  return path;
}

test('a 20 MB program converts while the page stays responsive and its progress moves', async () => {
  const { page, context } = await openPage();
  await page.setInputFiles('#file', largeProgram());
  await page.check('input[name="tool"][value="convert"]');
  await page.click('#run');
  const seen = [];
  for (let i = 0; i < 40 && seen.length < 6; ++i) {
    const [elapsed, progress, busy] = await page.evaluate(() => [document.getElementById('elapsed').textContent,
      document.getElementById('progress').value, !document.getElementById('cancel').disabled]);
    if (busy) seen.push({ elapsed, progress });
    await page.waitForTimeout(150);
  }
  await page.waitForFunction(() => document.getElementById('cancel').disabled, null, { timeout: 120000 });
  assert.ok(seen.length >= 3, `the run was seen under way ${seen.length} times`);
  assert.ok(new Set(seen.map((s) => s.elapsed)).size >= 3, `the page's timer ticked: ${JSON.stringify(seen)}`);
  assert.ok(seen[seen.length - 1].progress > seen[0].progress, `the progress moved: ${JSON.stringify(seen)}`);
  assert.match(await page.textContent('#verdict'), /same toolpath/);
  await context.close();
});

test('a run can be cancelled, and the page runs again after it', async () => {
  const { page, context } = await openPage();
  await page.setInputFiles('#file', largeProgram());
  await page.check('input[name="tool"][value="expand"]');
  await page.click('#run');
  await page.waitForFunction(() => document.getElementById('progress').value > 0);
  await page.click('#cancel');
  assert.match(await page.textContent('#verdict'), /Cancelled/);
  assert.ok(await page.isDisabled('#download'));
  await page.waitForSelector('body[data-ready="yes"]');
  await runTool(page, join(examples, 'mill_arcs.nc'), 'convert');
  assert.match(await page.textContent('#verdict'), /same toolpath/);
  await context.close();
});

test('no request leaves the page once it has loaded', async () => {
  const { page, context, requests } = await openPage();
  const loaded = requests.length;
  assert.ok(requests.every((url) => url.startsWith(origin)), requests.join('\n'));
  await runTool(page, join(examples, 'drill_offsets.nc'), 'check', { start: ['0', '0', '50.'] });
  await runTool(page, join(examples, 'mill_arcs.nc'), 'expand');
  await downloaded(page);
  const later = requests.slice(loaded).filter((url) => !url.startsWith('blob:'));
  assert.deepEqual(later, [], 'requests after the page loaded');
  // The manual the page links to comes from the same place.
  await page.click('a[href="manual/ncabs.1.html#WEBASSEMBLY"]');
  await page.waitForSelector('#WEBASSEMBLY');
  assert.ok(requests.every((url) => url.startsWith(origin) || url.startsWith('blob:')), requests.join('\n'));
  await context.close();
});

test('keyboard: every control has its label and is reached by Tab', async () => {
  const { page, context } = await openPage();
  const unlabelled = await page.evaluate(() => [...document.querySelectorAll('input, select, textarea, button')]
    .filter((control) => !(control.labels && control.labels.length > 0) && !control.getAttribute('aria-label') &&
      !(control.tagName === 'BUTTON' && control.textContent.trim() !== ''))
    .map((control) => control.id || control.outerHTML));
  assert.deepEqual(unlabelled, []);
  // Tab from the top reaches every control that can be used now.
  const usable = await page.evaluate(() => [...document.querySelectorAll('input, select, textarea, button')]
    .filter((control) => !control.disabled && control.offsetParent !== null)
    .filter((control) => control.type !== 'radio' || control.checked)
    .map((control) => control.id || `${control.name}=${control.value}`));
  const reached = new Set();
  for (let i = 0; i < 40; ++i) {
    await page.keyboard.press('Tab');
    reached.add(await page.evaluate(() => {
      const control = document.activeElement;
      return control.id || `${control.name}=${control.value}`;
    }));
  }
  assert.deepEqual(usable.filter((id) => !reached.has(id)), []);
  // The file chooser opens from the keyboard. Playwright intercepts file
  // choosers once a listener is there, by a message of its own: one is
  // added, and a round trip made, before the key is pressed.
  page.on('filechooser', () => {});
  await page.evaluate(() => 0);
  await page.focus('#open');
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.keyboard.press('Enter')]);
  assert.equal(chooser.isMultiple(), false);
  await context.close();
});

if (process.env.NCABS_FIGURES) {
  const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

  test('figures: navigation to ready, and a 20 MB run in the page against Node\'s WASI', async () => {
    const loads = [];
    for (let i = 0; i < 5; ++i) {
      const { page, context } = await openPage();
      loads.push(Number(await page.getAttribute('body', 'data-ready-after')));
      await context.close();
    }
    console.log(`navigation to ready (ms): ${loads.join(' ')}; median ${median(loads)}`);

    const program = largeProgram();
    const node = (tool, args) => execFileSync('node', ['--no-warnings', join(root, 'tests/wasm/run.mjs'),
      join(web, `${tool}.wasm`), ...args], { cwd: work, stdio: 'ignore' });
    const steps = {
      convert: () => {
        node('ncabs', ['surface.nc', 'surface_abs.nc']);
        node('ncabs-check', ['--plot', 'picture.svg', 'surface.nc', 'surface_abs.nc']);
      },
      expand: () => {
        node('ncabs-expand', ['surface.nc', 'surface_exp.nc']);
        node('ncabs-check', ['--plot', 'picture.svg', 'surface.nc', 'surface_exp.nc']);
      },
    };
    const { page, context } = await openPage();
    for (const tool of ['convert', 'expand']) {
      const inPage = [];
      const underNode = [];
      for (let i = 0; i < 5; ++i) {
        await page.setInputFiles('#file', program);
        await page.check(`input[name="tool"][value="${tool}"]`);
        let begun = Date.now();
        await page.click('#run');
        await page.waitForFunction(() => document.getElementById('cancel').disabled, null, { timeout: 300000 });
        inPage.push((Date.now() - begun) / 1000);
        assert.match(await page.textContent('#verdict'), /same toolpath/);
        begun = Date.now();
        steps[tool]();
        underNode.push((Date.now() - begun) / 1000);
      }
      console.log(`${tool} of 20 MB (s), alternately: page ${inPage.join(' ')}; Node ${underNode.join(' ')}; ` +
        `medians ${median(inPage)} and ${median(underNode)}, ratio ${(median(inPage) / median(underNode)).toFixed(2)}`);
    }
    await context.close();
  });
}
