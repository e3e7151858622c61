// The page (build/web) in Debian's chromium, driven by playwright-core, as a
// machinist uses it: each example opened through the file input and run by
// each tool, the program made downloaded and held to the native tools'
// bytes, the picture shown; a program checked against a second file; a
// refused program; a 20 MB program that converts while the page stays
// responsive, its progress moving, and one cancelled; no request leaving
// the page once loaded.
//
//   NCABS_WEB=build/web NCABS_NATIVE=build/release npm test
//
// NCABS_FIGURES=1 also times a 20 MB conversion in the page and
// under Node's WASI, and prints both.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, readdirSync, rmSync, writeFileSync, existsSync } from 'node:fs';
import { basename, join } from 'node:path';
import { describe, test } from 'node:test';
import {
  downloaded, examples, finishRun, largeProgram, native, nativeRun, openPage, origin, root, runTool, useBrowser, web,
  work,
} from './harness.mjs';

useBrowser();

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
  // The page's own server, and the scripts it keeps as blobs for its workers.
  const own = (url) => url.startsWith(origin) || url.startsWith(`blob:${origin}/`);
  assert.ok(requests.every(own), requests.join('\n'));
  await runTool(page, join(examples, 'drill_offsets.nc'), 'check', { start: ['0', '0', '50.'] });
  await runTool(page, join(examples, 'mill_arcs.nc'), 'expand');
  await downloaded(page);
  const later = requests.slice(loaded).filter((url) => !url.startsWith(`blob:${origin}/`));
  assert.deepEqual(later, [], 'requests after the page loaded');
  // The manual the page links to comes from the same place.
  await page.click('a[href="manual/ncabs.1.html#WEBASSEMBLY"]');
  await page.waitForSelector('#WEBASSEMBLY');
  assert.ok(requests.every(own), requests.join('\n'));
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
        // The whole run: the tools, the listing and the picture drawn.
        let begun = Date.now();
        await finishRun(page, () => page.click('#run'));
        await page.waitForFunction(() => document.getElementById('picture').dataset.drawn !== '');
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
