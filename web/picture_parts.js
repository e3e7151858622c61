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
const TITLE = /^<text [^>]*>\w+ view \((\w) across, (\w) up\)<\/text>$/;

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
        for (const number of shape[4].replace(/[ML]/g, ' ').trim().split(/\s+/)) coords.push(Number(number));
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
