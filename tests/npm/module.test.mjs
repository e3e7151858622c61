// The npm package of the tools (build/npm/ncabs-VERSION.tgz), installed as
// a user installs it, into an empty folder, and called from Node: each
// function gives the native tools' bytes, statuses and reports.
//
//   NCABS_PACKAGE=build/npm/ncabs-1.0.0.tgz NCABS_NATIVE=build/release node --test tests/npm/module.test.mjs

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { after, before, test } from 'node:test';

const root = resolve(import.meta.dirname, '../..');
const native = resolve(root, process.env.NCABS_NATIVE || 'build/release');
const packed = process.env.NCABS_PACKAGE ||
  join(root, 'build/npm', readdirSync(join(root, 'build/npm')).find((name) => name.endsWith('.tgz')));
const folder = mkdtempSync(join(tmpdir(), 'ncabs-npm-'));
const examples = join(root, 'examples');
let ncabs;

before(async () => {
  writeFileSync(join(folder, 'package.json'), '{ "name": "user", "private": true, "type": "module" }\n');
  execFileSync('npm', ['install', '--silent', '--no-audit', '--no-fund', '--offline', resolve(packed)],
    { cwd: folder, stdio: 'inherit' });
  ncabs = await import(join(folder, 'node_modules/ncabs/ncabs.mjs'));
});

after(() => rmSync(folder, { recursive: true, force: true }));

// A native tool's run in a folder of its own: status, console, and what it
// wrote.
function nativeRun(tool, args, files, input = '', made = null) {
  const work = mkdtempSync(join(tmpdir(), 'ncabs-native-'));
  for (const [name, bytes] of Object.entries(files)) writeFileSync(join(work, name), bytes);
  let status = 0;
  let report;
  try {
    report = execFileSync(join(native, tool), args, { cwd: work, input, encoding: 'latin1' });
  } catch (error) {
    status = error.status;
    report = error.stdout;
  }
  let output = null;
  try {
    output = made ? readFileSync(join(work, made)) : null;
  } catch {
    output = null;
  }
  rmSync(work, { recursive: true, force: true });
  return { status, report, output };
}

test('the package installs as a user installs it, with the tools and no dependency', () => {
  const manifest = JSON.parse(readFileSync(join(folder, 'node_modules/ncabs/package.json'), 'utf8'));
  assert.equal(manifest.name, 'ncabs');
  assert.equal(manifest.dependencies, undefined);
  assert.deepEqual(Object.keys(ncabs).sort(), ['check', 'convert', 'expand', 'useModules']);
});

test('convert, check and expand give the command-line tools\' bytes, statuses and reports', async () => {
  for (const example of ['drill_offsets', 'mill_arcs', 'windows_crlf']) {
    const name = `${example}.nc`;
    const program = readFileSync(join(examples, name));
    let answers = null;
    try {
      answers = readFileSync(join(examples, `${example}.answers`), 'utf8').trim().split(/\s+/);
    } catch {
      answers = null;
    }
    const converted = await ncabs.convert(program, { name, start: answers });
    assert.deepEqual(converted.command, ['ncabs', name, `${example}_abs.nc`]);
    assert.equal(converted.status, 0, converted.report);
    assert.deepEqual(Buffer.from(converted.output), readFileSync(join(examples, `${example}.expected`)), name);

    const start = answers ? { start: answers } : {};
    const checked = await ncabs.check(program, converted.output, { name, ...start, picture: true });
    const nativeCheck = nativeRun('ncabs-check', [...(answers ? ['--start', answers.join(',')] : []), '--plot',
      'picture.svg', name, `${example}_abs.nc`], { [name]: program, [`${example}_abs.nc`]: converted.output });
    assert.equal(checked.status, nativeCheck.status, name);
    assert.equal(checked.report, nativeCheck.report, name);
    assert.match(checked.picture, /^<\?xml[\s\S]*<\/svg>\n$/);

    for (const [flat, to] of [[false, undefined], [true, undefined], [false, 'linuxcnc'], [false, 'grbl']]) {
      const expanded = await ncabs.expand(program, { name, ...start, flat, to });
      const made = `${example}_${flat ? 'flat' : 'exp'}.nc`;
      const nativeExpand = nativeRun('ncabs-expand', [...(answers ? ['--start', answers.join(',')] : []),
        ...(to ? ['--to', to] : []), ...(flat ? ['--flat'] : []), name, made], { [name]: program }, '', made);
      const what = `${name} flat ${flat} to ${to}`;
      assert.equal(expanded.status, nativeExpand.status, what);
      assert.equal(expanded.report, nativeExpand.report, what);
      assert.deepEqual(expanded.output ? Buffer.from(expanded.output) : null, nativeExpand.output, what);
    }
  }
});

test('a refused program gives its status and message, and no output', async () => {
  const program = 'G21\nG91 G01 X1. F100\nM30\n';
  const expanded = await ncabs.expand(program, { name: 'needs.nc', control: 'fanuc' });
  assert.equal(expanded.status, 2);
  assert.equal(expanded.output, null);
  assert.equal(expanded.report,
    'needs.nc:2: X here depends on where the tool stands at the start; give it with --start X,Y,Z\n');
  // Progress is told as the program is read.
  const shares = [];
  const large = `G21\nG92 X0 Y0 Z0\n${'G91 G01 X1. F100\n'.repeat(200000)}M30\n`;
  const done = await ncabs.expand(large, { name: 'large.nc', onProgress: (share) => shares.push(share) });
  assert.equal(done.status, 0, done.report);
  assert.ok(shares.length > 0 && shares.every((share) => share >= 0 && share <= 1), `${shares.length} shares`);
});
