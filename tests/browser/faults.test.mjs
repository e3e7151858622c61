// The page never says what the command line would not: each option of each
// tool gives the native tools' verdict; Cancel and a vanished server leave a
// page that runs, and offline it opens and runs; a file is read as it now
// is; what belonged to one program goes with it; the start is asked, not
// guessed; and the page says what to do when opened from a file.

import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import {
  browser, downloaded, examples, finishRun, largeProgram, nativeStatus, openPage, runTool, setServerGone, useBrowser,
  web, work,
} from './harness.mjs';

useBrowser();

// A drilling program with a "/" block, read differently with the switch
// on and off.
const SLASHED = 'G21 G17\nG92 X0 Y0 Z10.\nG91 G00 X10. Y10.\n/G01 Z-2. F100\nX5.\nG98 G81 R-8. Z-3. F80\nG80\n' +
  'G90 G00 Z10.\nM30\n';

// The statuses the command line gives for what the page runs.
function nativeStatuses(tool, control, blockDelete) {
  const common = control ? ['--control', control] : [];
  const setting = blockDelete ? ['--block-delete', blockDelete] : [];
  if (tool === 'convert' || tool === 'check') {
    const statuses = [nativeStatus('ncabs', ['slashed.nc', 'slashed_abs.nc'])];
    statuses.push(nativeStatus('ncabs-check', [...common, ...(tool === 'check' ? setting : []), 'slashed.nc',
      'slashed_abs.nc']));
    return statuses;
  }
  const made = tool === 'flat' ? 'slashed_flat.nc' : 'slashed_exp.nc';
  const flat = tool === 'flat' ? ['--flat'] : [];
  const statuses = [nativeStatus('ncabs-expand', [...common, ...setting, ...flat, 'slashed.nc', made])];
  if (statuses[0] === 0) statuses.push(nativeStatus('ncabs-check', [...common, ...setting, 'slashed.nc', made]));
  return statuses;
}

test('every option of every tool: the page\'s verdict and statuses are the command line\'s', async () => {
  const { page } = await openPage();
  const program = join(work, 'slashed.nc');
  writeFileSync(program, SLASHED);
  await page.setInputFiles('#file', program);
  const seen = new Set();
  for (const tool of ['convert', 'check', 'expand', 'flat']) {
    for (const control of ['', 'linuxcnc']) {
      for (const blockDelete of tool === 'convert' ? [''] : ['', 'on', 'off']) {
        await runTool(page, null, tool, { control, blockDelete });
        const pageStatuses = [...(await page.textContent('#report')).matchAll(/\(exit status (\d)\)/g)].map((m) => Number(m[1]));
        const expected = nativeStatuses(tool, control, blockDelete);
        const what = `${tool} --control ${control || '-'} --block-delete ${blockDelete || '-'}`;
        assert.deepEqual(pageStatuses, expected, what);
        const good = expected.every((status) => status === 0);
        assert.equal(await page.getAttribute('#verdict', 'class'), good ? 'good' : 'bad',
          `${what}: ${await page.textContent('#verdict')}`);
        seen.add(good);
      }
    }
  }
  // The program is one whose verdicts differ with the options.
  assert.deepEqual([...seen].sort(), [false, true]);
});

test('Cancel with the server gone leaves a page that runs; offline the page opens and runs', async () => {
  const { page, context } = await openPage();
  // The service worker keeps the page's files once it controls the page.
  await page.waitForFunction(() => navigator.serviceWorker && navigator.serviceWorker.controller !== null);
  await page.setInputFiles('#file', largeProgram());
  await page.check('input[name="tool"][value="expand"]');
  await page.click('#run');
  await page.waitForFunction(() => document.getElementById('progress').value > 0);
  setServerGone(true);
  await context.setOffline(true);
  await page.click('#cancel');
  assert.match(await page.textContent('#verdict'), /^Cancelled/);
  await runTool(page, join(examples, 'mill_arcs.nc'), 'convert');
  assert.equal(await page.textContent('#verdict'), 'Done, and the same toolpath.');
  // Opened again with no server: the page comes from the browser's copy.
  await page.reload();
  await page.waitForSelector('body[data-ready="yes"]');
  await runTool(page, join(examples, 'mill_arcs.nc'), 'expand');
  assert.equal(await page.textContent('#verdict'), 'Done, and the same toolpath.');
});

test('a file edited since it was opened is run as it now is, or the page asks for it again', async () => {
  const { page } = await openPage();
  const program = join(work, 'edited.nc');
  const version = (x) => `G21\nG92 X0 Y0 Z10.\nG91 G01 X${x}. F100\nM30\n`;
  writeFileSync(program, version(10));
  await runTool(page, program, 'convert');
  assert.match((await downloaded(page)).bytes.toString(), /X10\./);
  // Chosen again after an edit: the new text.
  writeFileSync(program, version(20));
  await runTool(page, program, 'convert');
  assert.match((await downloaded(page)).bytes.toString(), /X20\./);
  // Edited and run without choosing it again: the file is read at the run,
  // and chromium will not read a file changed since it was chosen. The page
  // says so, and runs nothing old.
  writeFileSync(program, version(30));
  await finishRun(page, () => page.click('#run'));
  assert.equal(await page.textContent('#verdict'), 'edited.nc could not be read again: it has changed since it was ' +
    'opened, and the browser reads a changed file only when it is chosen again. Open it again to run it as it now is.');
  assert.ok(await page.isDisabled('#download'));
  await runTool(page, program, 'convert');
  assert.match((await downloaded(page)).bytes.toString(), /X30\./);
});

test('opening another program clears the second file, the results, the listing, the picture and the download',
  async () => {
    const { page } = await openPage();
    await runTool(page, join(examples, 'mill_arcs.nc'), 'check', { second: join(examples, 'mill_arcs.expected') });
    assert.equal(await page.textContent('#verdict'), 'The same toolpath.');
    await page.setInputFiles('#file', join(examples, 'windows_crlf.nc'));
    await page.waitForFunction(() => /windows_crlf/.test(document.getElementById('loaded').textContent));
    assert.equal(await page.inputValue('#second'), '');
    assert.equal(await page.textContent('#second-name'), '');
    assert.equal(await page.textContent('#verdict'), '');
    assert.equal(await page.textContent('#report'), '');
    assert.ok(await page.isHidden('#workbench'));
    assert.ok(await page.isDisabled('#download'));
    // Checked now against ncabs's own conversion, not the other's file.
    await runTool(page, null, 'check');
    assert.match(await page.textContent('#report'), /^ncabs windows_crlf\.nc windows_crlf_abs\.nc /);
  });

test('the start is asked, not guessed: each field read as ncabs reads it, and a program that needs one stops',
  async () => {
    const { page } = await openPage();
    const program = join(work, 'needs.nc');
    writeFileSync(program, 'G21\nG91 G01 X10. Y5. F100\nZ-2.\nM30\n');
    for (const tool of ['convert', 'expand', 'check']) {
      await runTool(page, program, tool);
      assert.equal(await page.textContent('#verdict'), 'Not run: the program needs its start. Give Start X, Y and Z.',
        tool);
      assert.equal(await page.getAttribute('#verdict', 'class'), 'bad');
      assert.ok(await page.isVisible('#start-problem'));
      assert.match(await page.textContent('#start-problem'), /at line 2, the first move whose place only the start/);
      assert.equal(await page.getAttribute('#start-x', 'aria-invalid'), 'true');
      assert.ok(await page.isDisabled('#download'), `${tool}: nothing made from a guessed start is offered`);
      // The link in the message goes to the line.
      await page.click('#start-problem a');
      assert.equal(await page.getAttribute('#original-lines .row.selected', 'data-line'), '2');
    }

    // Each field shows its reading, and the reading rule is tied to it.
    const readings = [['50', '= 0.050 (no point: thousandths)'], ['50.', '= 50.000'], ['-2.5', '= -2.500'],
      ['1e3', '= 1.000 (no point: thousandths)'], ['1.e3', '= 1000.000']];
    for (const [typed, shown] of readings) {
      await page.fill('#start-x', typed);
      assert.equal(await page.textContent('#start-x-reading'), shown, typed);
    }
    assert.match(await page.getAttribute('#start-x', 'aria-describedby'), /\bstart-help\b/);
    // What ncabs would not read stops the run, at its field.
    for (const [x, y, z, problem] of [['0', '50,5', '0', /Start Y "50,5" is no number ncabs reads/],
      ['0', 'abc', '0', /Start Y "abc" is no number/], ['0', '', '', /Give all three of Start X, Y and Z/]]) {
      await page.fill('#start-x', x);
      await page.fill('#start-y', y);
      await page.fill('#start-z', z);
      assert.ok(await page.isDisabled('#run'), `${x},${y},${z}`);
      assert.equal(await page.textContent('#run-why'), 'The start needs mending first.');
      assert.match(await page.textContent('#start-problem'), problem);
      assert.equal(await page.getAttribute('#start-y', 'aria-invalid'), 'true');
    }
    await runTool(page, null, 'convert', { start: ['0', '0', '50.'] });
    assert.equal(await page.textContent('#verdict'), 'Done, and the same toolpath.');
    assert.ok(await page.isHidden('#start-problem'));
  });

test('the smaller faults: the paste box, CR LF, an empty file, block delete where it is read, the download',
  async () => {
    const { page } = await openPage();
    // Emptying the paste box leaves no program.
    await page.fill('#paste', 'G92 X0 Y0 Z0\nG91 G01 X1. F100\n');
    assert.match(await page.textContent('#loaded'), /^pasted\.nc: 30 bytes, ready to run\.$/);
    await page.fill('#paste', '');
    assert.equal(await page.textContent('#loaded'), 'No program yet.');
    assert.ok(await page.isDisabled('#run'));
    // A file opened takes the place of the text pasted, which is cleared.
    await page.fill('#paste', 'G92 X0 Y0 Z0\nG91 G01 X1. F100\n');
    await page.setInputFiles('#file', join(examples, 'mill_arcs.nc'));
    await page.waitForFunction(() => /mill_arcs/.test(document.getElementById('loaded').textContent));
    assert.equal(await page.inputValue('#paste'), '');
    // A program pasted with CR LF keeps them: ncabs's bytes for it.
    const crlf = readFileSync(join(examples, 'windows_crlf.nc'), 'latin1');
    assert.ok(crlf.includes('\r\n'));
    await page.evaluate((text) => {
      const box = document.getElementById('paste');
      const data = new DataTransfer();
      data.setData('text/plain', text);
      box.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true }));
      box.value = text;  // a text area keeps LF alone
      box.dispatchEvent(new Event('input', { bubbles: true }));
    }, crlf);
    await runTool(page, null, 'convert');
    assert.deepEqual((await downloaded(page)).bytes, readFileSync(join(examples, 'windows_crlf.expected')));
    // An empty file is no program.
    const empty = join(work, 'empty.nc');
    writeFileSync(empty, '');
    await page.setInputFiles('#file', empty);
    await page.waitForFunction(() => /empty\.nc/.test(document.getElementById('loaded').textContent));
    assert.equal(await page.textContent('#loaded'), 'empty.nc is empty: there is no program to run.');
    assert.ok(await page.isDisabled('#run'));
    // Block delete is offered where a tool reads it.
    for (const [tool, offered] of [['convert', false], ['check', true], ['expand', true], ['flat', true]]) {
      await page.check(`input[name="tool"][value="${tool}"]`);
      assert.equal(await page.isVisible('#block-delete'), offered, tool);
    }
    // The download says whether its program is proven.
    await runTool(page, join(examples, 'drill_offsets.nc'), 'convert', { start: ['0', '0', '50.'] });
    assert.equal(await page.getAttribute('#download', 'class'), 'unproven');
    assert.equal(await page.textContent('#download-note'),
      'drill_offsets_abs.nc is not proven the same toolpath: read the report first.');
    await runTool(page, join(examples, 'mill_arcs.nc'), 'convert');
    assert.equal(await page.getAttribute('#download', 'class'), 'proven');
    // The time shown runs until the results are shown, and then stops.
    const elapsed = await page.textContent('#elapsed');
    assert.match(elapsed, /^\d+\.\d s$/);
    await page.waitForTimeout(300);
    assert.equal(await page.textContent('#elapsed'), elapsed);
  });

test('a program opened while another runs ends that run: its result is never shown for the new one', async () => {
  const { page } = await openPage();
  await page.setInputFiles('#file', largeProgram());
  await page.check('input[name="tool"][value="convert"]');
  await page.click('#run');
  await page.waitForFunction(() => document.getElementById('progress').value > 0);
  await page.setInputFiles('#file', join(examples, 'mill_arcs.nc'));
  await page.waitForFunction(() => /mill_arcs/.test(document.getElementById('loaded').textContent));
  // Long enough for the 20 MB run to have ended, had it gone on.
  await page.waitForTimeout(4000);
  assert.equal(await page.textContent('#verdict'), '');
  assert.ok(await page.isHidden('#workbench'));
  assert.ok(await page.isDisabled('#download'));
  await runTool(page, null, 'expand');
  assert.equal(await page.textContent('#verdict'), 'Done, and the same toolpath.');
  assert.match(await page.textContent('#report'), /^ncabs-expand mill_arcs\.nc mill_arcs_exp\.nc /);
});

test('a start typed without a point is given to ncabs-expand as it is read', async () => {
  const { page } = await openPage();
  const program = join(work, 'needs.nc');
  writeFileSync(program, 'G21\nG91 G01 X10. Y5. F100\nZ-2.\nM30\n');
  await runTool(page, program, 'expand', { start: ['0', '0', '50'] });
  assert.equal(await page.textContent('#verdict'), 'Done, and the same toolpath.');
  assert.match(await page.textContent('#report'), /^ncabs-expand --start 0\.,0\.,0\.05 needs\.nc needs_exp\.nc /);
});

test('opened from a file, the page says how to open it', async () => {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(`file://${join(web, 'index.html')}`);
  assert.ok(await page.isVisible('#file-note'));
  assert.match(await page.textContent('#file-note'), /python3 -m http\.server 8000/);
  await context.close();
});
