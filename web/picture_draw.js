// Drawing the toolpaths on a canvas, the same in the page and in the worker
// that paints away from it: each view within its frame, the original
// beneath the other program, rapid moves dashed, the moves of a chosen line
// lit, playback up to a line of the original, and the axis values along
// the frame once zoomed in.
//
// The state: { parts, order, shown, width, height, ratio, lit, until }, with
// shown the part of the picture in view (its viewBox), width and height
// the canvas's size in CSS pixels.

const STYLES = [
  { colour: '#1f5fa8', width: 2.5 },
  { colour: '#f28e1c', width: 1.2 },
];
const LIT = '#c0009a';

// Per view and program, the shapes in the order they were cut: the other
// program is played back move for move with the original.
export function orderOf(parts) {
  const { shapes } = parts;
  const order = parts.views.map(() => [[], []]);
  for (let i = 0; i < shapes.program.length; ++i) order[shapes.view[i]][shapes.program[i]].push(i);
  return order;
}

// Screen = picture * scale + offset, as an SVG fits its viewBox (meet).
export function transformOf(shown, width, height) {
  const scale = Math.min(width / shown.width, height / shown.height);
  return {
    width,
    height,
    scale,
    dx: (width - shown.width * scale) / 2 - shown.x * scale,
    dy: (height - shown.height * scale) / 2 - shown.y * scale,
  };
}

// How many shapes of each program a view draws: all, or in playback the
// original's up to its line and as many of the other's.
export function drawnIn(state, which) {
  const order = state.order[which];
  if (state.until === Infinity || state.until === null) return [order[0].length, order[1].length];
  const { line } = state.parts.shapes;
  let count = 0;
  while (count < order[0].length && line[order[0][count]] <= state.until) ++count;
  return [count, Math.min(count, order[1].length)];
}

// Draws the picture; returns how many shapes and axis values it drew.
export function drawPicture(context, state) {
  const t = transformOf(state.shown, state.width, state.height);
  context.setTransform(state.ratio, 0, 0, state.ratio, 0, 0);
  context.clearRect(0, 0, t.width, t.height);
  const { shapes, views } = state.parts;
  let drawn = 0;
  let axisValues = 0;
  const zoomed = state.shown.width < state.box.width * 0.999;
  views.forEach((view, which) => {
    context.save();
    const p = view.panel;
    context.beginPath();
    context.rect(p.x * t.scale + t.dx, p.y * t.scale + t.dy, p.width * t.scale, p.height * t.scale);
    context.clip();
    const count = drawnIn(state, which);
    drawn += count[0] + count[1];
    for (let program = 0; program < 2; ++program) {
      for (const rapid of [0, 1]) {
        context.strokeStyle = STYLES[program].colour;
        context.lineWidth = STYLES[program].width;
        context.setLineDash(rapid ? [6, 4] : []);
        context.beginPath();
        const order = state.order[which][program];
        for (let k = 0; k < count[program]; ++k) {
          const i = order[k];
          if (shapes.rapid[i] === rapid) trace(context, t, shapes, i);
        }
        context.stroke();
      }
    }
    if (state.lit) {
      context.strokeStyle = LIT;
      context.lineWidth = 5;
      context.setLineDash([]);
      context.beginPath();
      for (const i of state.order[which][state.lit.program]) {
        if (shapes.line[i] === state.lit.line) trace(context, t, shapes, i);
      }
      context.stroke();
    }
    context.restore();
    if (zoomed) axisValues += drawAxes(context, t, view);
  });
  return { drawn, axisValues };
}

function trace(context, t, shapes, i) {
  const c = shapes.coords;
  const from = shapes.first[i];
  if (shapes.circle[i]) {
    const x = c[from] * t.scale + t.dx;
    const y = c[from + 1] * t.scale + t.dy;
    context.moveTo(x + 3.5, y);
    context.arc(x, y, 3.5, 0, 2 * Math.PI);
    return;
  }
  context.moveTo(c[from] * t.scale + t.dx, c[from + 1] * t.scale + t.dy);
  for (let k = from + 2; k < shapes.first[i + 1]; k += 2) context.lineTo(c[k] * t.scale + t.dx, c[k + 1] * t.scale + t.dy);
}

// Each view's axis values: value = a * picture + b, from its ticks.
function fit(ticks) {
  if (ticks.length < 2) return null;
  const [x0, v0] = ticks[0];
  const [x1, v1] = ticks[ticks.length - 1];
  if (x1 === x0) return null;
  const a = (v1 - v0) / (x1 - x0);
  return { a, b: v0 - a * x0 };
}

function niceStep(target) {
  const power = Math.pow(10, Math.floor(Math.log10(target || 1)));
  if (power * 5 <= target) return power * 5;
  if (power * 2 <= target) return power * 2;
  return power;
}

// Axis values along the part of a view's frame in sight, once zoomed in,
// where the picture's own values have moved out of it. Returns how many.
function drawAxes(context, t, view) {
  const p = view.panel;
  const left = Math.max(p.x * t.scale + t.dx, 0);
  const right = Math.min((p.x + p.width) * t.scale + t.dx, t.width);
  const top = Math.max(p.y * t.scale + t.dy, 0);
  const bottom = Math.min((p.y + p.height) * t.scale + t.dy, t.height);
  if (right - left < 40 || bottom - top < 40) return 0;
  let written = 0;
  context.save();
  context.font = '11px sans-serif';
  const label = (text, x, y, align) => {
    const w = context.measureText(text).width + 4;
    context.fillStyle = 'rgba(255,255,255,0.85)';
    context.fillRect(align === 'center' ? x - w / 2 : x - 2, y - 11, w, 14);
    context.fillStyle = '#333';
    context.textAlign = align;
    context.fillText(text, x, y);
    ++written;
  };
  const axis = (scale, from, to, d, mark) => {
    if (!scale) return;
    // value = a * picture + b, picture = (screen - d) / t.scale
    const value = (screen) => scale.a * ((screen - d) / t.scale) + scale.b;
    const v0 = value(from);
    const v1 = value(to);
    const step = niceStep(Math.abs(v1 - v0) / Math.max(1, (to - from) / 90));
    for (let v = Math.ceil(Math.min(v0, v1) / step) * step; v <= Math.max(v0, v1); v += step) {
      mark(((v - scale.b) / scale.a) * t.scale + d, Number(v.toFixed(6)).toString());
    }
  };
  axis(fit(view.xTicks), left, right, t.dx, (x, text) => label(text, x, bottom - 5, 'center'));
  axis(fit(view.yTicks), top, bottom, t.dy, (y, text) => label(text, left + 4, y + 4, 'left'));
  context.fillStyle = '#333';
  context.font = 'bold 12px sans-serif';
  context.textAlign = 'right';
  context.fillText(`${view.across} →`, right - 4, bottom - 20);
  context.textAlign = 'left';
  context.fillText(`${view.up} ↑`, left + 4, top + 14);
  context.restore();
  return written;
}
