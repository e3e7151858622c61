// ncabs-check's picture taken apart for the page: the toolpaths, each shape
// with its program, its kind and the line it comes from, as typed arrays the
// page draws on a canvas; and the rest (frames, axis values, legend, the
// marks of the differences) as a small SVG drawn beneath them.
//
// The tool writes each shape of a toolpath on a line of its own:
//   <path class="o r" d="M240.25 533.05 240.25 533.05"><title>part.nc:8</title></path>
//   <circle class="c" cx="240.25" cy="533.05" r="3.5"><title>part_abs.nc:9</title></circle>
// with "o" the original, "c" the other program, and "r" a rapid move.

const SHAPE = /^<(path|circle) class="([oc])( r)?" (?:d="([^"]*)"|cx="([-\d.]+)" cy="([-\d.]+)" r="[-\d.]+")><title>.*:(\d+)<\/title><\/(?:path|circle)>$/;
const PANEL = /^<clipPath id="panel\d+"><rect x="([-\d.]+)" y="([-\d.]+)" width="([-\d.]+)" height="([-\d.]+)"\/><\/clipPath>$/;
const TICK = /^<path class="tick" d="M([-\d.]+) ([-\d.]+) (v6|h-6)"\/><text class="value"[^>]*>([^<]*)<\/text>$/;
const TITLE = /^<text [^>]*>[^<]*\((\w) across, (\w) up\)<\/text>$/;

// The points of a path as the writer draws it: "M x y", then points
// ("x y", or "L x y"), or arcs in the view's plane ("A r r 0 large sweep
// x y"), which come out as points along them.
export function pathPoints(d, coords) {
  const tokens = d.match(/[MLA]|-?\d*\.?\d+/g) || [];
  let x = 0;
  let y = 0;
  for (let i = 0; i < tokens.length;) {
    const token = tokens[i];
    if (token === 'M' || token === 'L') {
      ++i;
      continue;
    }
    if (token === 'A') {
      const [r, , , large, sweep, toX, toY] = tokens.slice(i + 1, i + 8).map(Number);
      arcPoints(x, y, r, large, sweep, toX, toY, coords);
      x = toX;
      y = toY;
      i += 8;
      continue;
    }
    x = Number(token);
    y = Number(tokens[i + 1]);
    coords.push(x, y);
    i += 2;
  }
}

// An SVG arc of radius r from (x0, y0) to (x, y), as points after the
// first: its centre by SVG's rules for an arc given by its ends.
function arcPoints(x0, y0, r, large, sweep, x, y, coords) {
  const hx = (x0 - x) / 2;
  const hy = (y0 - y) / 2;
  const half = hx * hx + hy * hy;
  if (half === 0 || !(r > 0)) {
    coords.push(x, y);
    return;
  }
  const radius = Math.max(r, Math.sqrt(half));
  const sign = large === sweep ? -1 : 1;
  const reach = sign * Math.sqrt(Math.max(0, (radius * radius - half) / half));
  const cx = reach * hy + (x0 + x) / 2;
  const cy = -reach * hx + (y0 + y) / 2;
  const start = Math.atan2(y0 - cy, x0 - cx);
  let turn = Math.atan2(y - cy, x - cx) - start;
  if (sweep && turn < 0) turn += 2 * Math.PI;
  if (!sweep && turn > 0) turn -= 2 * Math.PI;
  const steps = Math.max(8, Math.ceil((Math.abs(turn) / (2 * Math.PI)) * 48));
  for (let k = 1; k < steps; ++k) {
    const angle = start + (turn * k) / steps;
    coords.push(cx + radius * Math.cos(angle), cy + radius * Math.sin(angle));
  }
  coords.push(x, y);
}

export function splitPicture(svg) {
  const kept = [];
  const views = [];
  const program = [];
  const rapid = [];
  const viewOf = [];
  const lineOf = [];
  const circle = [];
  const first = [0];
  const coords = [];
  let panel = null;
  for (const text of svg.split('\n')) {
    const shape = SHAPE.exec(text);
    if (shape && views.length > 0) {
      program.push(shape[2] === 'o' ? 0 : 1);
      rapid.push(shape[3] ? 1 : 0);
      viewOf.push(views.length - 1);
      lineOf.push(Number(shape[7]));
      if (shape[1] === 'circle') {
        circle.push(1);
        coords.push(Number(shape[5]), Number(shape[6]));
      } else {
        circle.push(0);
        pathPoints(shape[4], coords);
      }
      first.push(coords.length);
      continue;
    }
    kept.push(text);
    const clip = PANEL.exec(text);
    if (clip) {
      panel = { x: Number(clip[1]), y: Number(clip[2]), width: Number(clip[3]), height: Number(clip[4]) };
      continue;
    }
    if (/^<g id="[\w-]+-view">$/.test(text)) {
      views.push({ panel, across: '', up: '', xTicks: [], yTicks: [] });
      continue;
    }
    const view = views[views.length - 1];
    if (!view) continue;
    const title = TITLE.exec(text);
    if (title) {
      view.across = title[1];
      view.up = title[2];
    }
    const tick = TICK.exec(text);
    if (tick) {
      if (tick[3] === 'v6') view.xTicks.push([Number(tick[1]), Number(tick[4])]);
      else view.yTicks.push([Number(tick[2]), Number(tick[4])]);
    }
  }
  const shapes = {
    program: Uint8Array.from(program),
    rapid: Uint8Array.from(rapid),
    view: Uint8Array.from(viewOf),
    line: Uint32Array.from(lineOf),
    circle: Uint8Array.from(circle),
    first: Uint32Array.from(first),
    coords: Float32Array.from(coords),
  };
  return {
    base: kept.join('\n'),
    views,
    shapes,
    transfer: Object.values(shapes).map((array) => array.buffer),
  };
}
