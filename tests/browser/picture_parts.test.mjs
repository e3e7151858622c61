// The page's reading of ncabs-check's picture (web/picture_parts.js), held
// to pictures the native tool draws: every shape a list of points, arcs
// made points along their circle, each view's axes named.
//
//   NCABS_NATIVE=build/release node --test picture_parts.test.mjs

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { test } from 'node:test';
import { splitPicture } from '../../web/picture_parts.js';

const root = resolve(import.meta.dirname, '../..');
const native = resolve(root, process.env.NCABS_NATIVE || 'build/release');

function pictureOf(program) {
  const work = mkdtempSync(join(tmpdir(), 'ncabs-parts-'));
  writeFileSync(join(work, 'p.nc'), program);
  execFileSync(join(native, 'ncabs-check'), ['--plot', 'p.svg', 'p.nc', 'p.nc'], { cwd: work });
  const svg = readFileSync(join(work, 'p.svg'), 'utf8');
  rmSync(work, { recursive: true, force: true });
  return splitPicture(svg);
}

function pointsOf(parts, line, view) {
  const { shapes } = parts;
  const found = [];
  for (let i = 0; i < shapes.line.length; ++i) {
    if (shapes.line[i] !== line || shapes.view[i] !== view || shapes.program[i] !== 0) continue;
    const points = [];
    for (let k = shapes.first[i]; k < shapes.first[i + 1]; k += 2) points.push([shapes.coords[k], shapes.coords[k + 1]]);
    found.push(points);
  }
  assert.equal(found.length, 1, `one shape of line ${line} in view ${view}`);
  return found[0];
}

test('arcs in each plane become points on their circle, and each view names its axes', () => {
  const parts = pictureOf('G21 G17\nG92 X0 Y0 Z0\nG90 G02 X20. Y0 I10. J0 F100\nG03 X0 Y0 I-10. J0\n' +
    'G02 X0 Y0 I5. J0\nG19 G02 Y10. Z0 J5. K0\nG18 G02 X10. Z0 I5. K0\nM30\n');
  assert.deepEqual(parts.views.map((view) => view.across + view.up), ['XY', 'XZ', 'YZ']);
  const { shapes } = parts;
  assert.ok(shapes.coords.every(Number.isFinite), 'every number read');
  for (let i = 0; i < shapes.line.length; ++i) assert.equal((shapes.first[i + 1] - shapes.first[i]) % 2, 0, 'x, y pairs');
  // Half circles (lines 3 and 4 in the top view, line 6 in the view from
  // the right): every point as far from the middle of their ends as the
  // ends are, and many of them.
  for (const [line, view] of [[3, 0], [4, 0], [6, 2]]) {
    const points = pointsOf(parts, line, view);
    assert.ok(points.length >= 8, `line ${line}: ${points.length} points`);
    const [first, last] = [points[0], points[points.length - 1]];
    const middle = [(first[0] + last[0]) / 2, (first[1] + last[1]) / 2];
    const radius = Math.hypot(first[0] - middle[0], first[1] - middle[1]);
    for (const point of points) {
      assert.ok(Math.abs(Math.hypot(point[0] - middle[0], point[1] - middle[1]) - radius) < 0.5,
        `line ${line}: ${point} off the circle of radius ${radius}`);
    }
  }
  // And they turn the way the program says: G02 from X0 to X20 about X10
  // turns clockwise over Y+ (up, a smaller y on the screen), and G03 from
  // X20 back to X0 turns counter-clockwise, over Y+ too.
  const [g02, g03] = [pointsOf(parts, 3, 0), pointsOf(parts, 4, 0)];
  const middleY = (points) => points[Math.floor(points.length / 2)][1];
  assert.ok(middleY(g02) < g02[0][1] - 10, `G02 passes above its ends: ${middleY(g02)} ${g02[0][1]}`);
  assert.ok(middleY(g03) < g03[0][1] - 10, `G03 passes above its ends: ${middleY(g03)} ${g03[0][1]}`);
  // A full circle ends where it began, and goes round: its points span its
  // diameter both ways.
  const circle = pointsOf(parts, 5, 0);
  assert.deepEqual(circle[circle.length - 1].map(Math.round), circle[0].map(Math.round));
  const xs = circle.map((p) => p[0]);
  const ys = circle.map((p) => p[1]);
  const across = Math.max(...xs) - Math.min(...xs);
  assert.ok(Math.abs(Math.max(...ys) - Math.min(...ys) - across) < 1, `round: ${across}`);
});
