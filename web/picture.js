// The toolpaths of both programs, as ncabs-check draws them: its frames,
// axis values, legend and marks as a small SVG, and the moves on a canvas
// over it, painted by a worker where the browser lets one paint. Zoom
// (wheel, buttons, keys, two fingers) and move (drag, arrows); the moves of
// a chosen line lit; a click on a move naming its line; playback up to a
// line of the original.

import { drawPicture, drawnIn, orderOf, transformOf } from './picture_draw.js';

const PICK_RADIUS = 8;  // px around a click that finds a move

export class Picture {
  // holder: the box the picture fills; onPick(program, line) when a move
  // is clicked.
  constructor(holder, onPick) {
    this.holder = holder;
    this.onPick = onPick;
    this.base = null;
    this.canvas = null;
    this.painter = null;
    this.state = null;  // what is drawn, as picture_draw.js reads it
    this.pointers = new Map();
    this.listen();
    new ResizeObserver(() => this.update({})).observe(holder);
  }

  // The worker that paints, made from its script's URL; without
  // OffscreenCanvas the page paints.
  usePainter(url) {
    if (typeof OffscreenCanvas === 'undefined' || !HTMLCanvasElement.prototype.transferControlToOffscreen) return;
    this.painterUrl = url;
  }

  clear() {
    this.state = null;
    this.holder.replaceChildren();
  }

  show(parts) {
    this.holder.dataset.drawn = '';
    const parsed = new DOMParser().parseFromString(parts.base, 'image/svg+xml');
    this.base = document.importNode(parsed.documentElement, true);
    this.base.setAttribute('aria-hidden', 'true');
    // A canvas handed to a painter is its for good: each picture gets a new
    // one, and the painter before it is ended.
    this.canvas = document.createElement('canvas');
    this.canvas.setAttribute('aria-hidden', 'true');
    this.holder.replaceChildren(this.base, this.canvas);
    const [x, y, width, height] = this.base.getAttribute('viewBox').split(/\s+/).map(Number);
    const box = { x, y, width, height };
    this.state = {
      parts,
      order: orderOf(parts),
      box,
      shown: { ...box },
      lit: null,
      until: Infinity,
      ...this.size(),
    };
    if (this.painter) this.painter.terminate();
    this.painter = null;
    if (this.painterUrl) {
      this.painter = new Worker(this.painterUrl, { type: 'module' });
      this.painter.onmessage = (event) => this.drew(event.data);
      const offscreen = this.canvas.transferControlToOffscreen();
      this.painter.postMessage({ kind: 'canvas', canvas: offscreen }, [offscreen]);
      const { order: _order, ...rest } = this.state;
      this.painter.postMessage({ kind: 'show', state: rest });
    }
    this.base.setAttribute('viewBox', `${x} ${y} ${width} ${height}`);
    this.paint();
  }

  size() {
    return { width: this.holder.clientWidth, height: this.holder.clientHeight, ratio: window.devicePixelRatio || 1 };
  }

  // Tells the painter what changed, or paints in the next frame.
  update(change) {
    if (!this.state) return;
    Object.assign(this.state, change, this.size());
    if (this.state.shown) {
      const s = this.state.shown;
      this.base.setAttribute('viewBox', `${s.x} ${s.y} ${s.width} ${s.height}`);
    }
    if (this.painter) {
      const { parts: _parts, order: _order, ...rest } = this.state;
      this.painter.postMessage({ kind: 'update', state: rest });
    } else {
      this.paint();
    }
  }

  paint() {
    if (this.painter || this.pending) return;
    this.pending = requestAnimationFrame(() => {
      this.pending = 0;
      if (!this.state || this.painter) return;
      const ratio = this.state.ratio;
      this.canvas.width = Math.round(this.state.width * ratio);
      this.canvas.height = Math.round(this.state.height * ratio);
      this.drew(drawPicture(this.canvas.getContext('2d'), this.state));
    });
  }

  // What was drawn, for the tests that read the page.
  drew({ drawn, axisValues }) {
    this.holder.dataset.drawn = String(drawn);
    this.holder.dataset.axisValues = String(axisValues);
  }

  // The last line of the original the picture shows, for playback.
  get lastLine() {
    if (!this.state) return 0;
    const { shapes } = this.state.parts;
    let last = 0;
    for (let i = 0; i < shapes.line.length; ++i) if (shapes.program[i] === 0 && shapes.line[i] > last) last = shapes.line[i];
    return last;
  }

  light(program, line) {
    const lit = line ? { program, line } : null;
    this.holder.dataset.lit = lit ? `${program}:${line}` : '';
    this.update({ lit });
  }

  playTo(line) {
    this.update({ until: line });
  }

  // --- Zoom and move -----------------------------------------------------

  zoom(factor, cx = 0.5, cy = 0.5) {
    if (!this.state) return;
    const s = this.state.shown;
    const width = s.width * factor;
    const height = s.height * factor;
    this.update({ shown: { x: s.x + (s.width - width) * cx, y: s.y + (s.height - height) * cy, width, height } });
  }

  reset() {
    if (this.state) this.update({ shown: { ...this.state.box } });
  }

  move(dx, dy) {
    if (!this.state) return;
    const s = this.state.shown;
    this.update({ shown: { ...s, x: s.x + dx * s.width, y: s.y + dy * s.height } });
  }

  transform(shown = this.state.shown) {
    return transformOf(shown, this.holder.clientWidth, this.holder.clientHeight);
  }

  // The move nearest a point of the screen, within reach: its program and
  // line.
  pickAt(clientX, clientY) {
    if (!this.state) return null;
    const rect = this.holder.getBoundingClientRect();
    const t = this.transform();
    const x = (clientX - rect.left - t.dx) / t.scale;
    const y = (clientY - rect.top - t.dy) / t.scale;
    const { shapes, views } = this.state.parts;
    let best = null;
    let nearest = (PICK_RADIUS / t.scale) ** 2;
    views.forEach((view, which) => {
      const p = view.panel;
      if (x < p.x || x > p.x + p.width || y < p.y || y > p.y + p.height) return;
      const drawn = drawnIn(this.state, which);
      // The first found wins a tie: the original, and the move that
      // arrives at a point before the one that leaves it.
      for (let program = 0; program < 2; ++program) {
        const order = this.state.order[which][program];
        for (let k = 0; k < drawn[program]; ++k) {
          const d = distanceTo(shapes, order[k], x, y);
          if (d < nearest) {
            nearest = d;
            best = { program, line: shapes.line[order[k]] };
          }
        }
      }
    });
    return best;
  }

  listen() {
    const holder = this.holder;
    holder.addEventListener('wheel', (event) => {
      if (!this.state) return;
      event.preventDefault();
      // About the point of the picture under the pointer: its share of the
      // part shown, through the picture's fit in its box.
      const rect = holder.getBoundingClientRect();
      const t = this.transform();
      const s = this.state.shown;
      const x = (event.clientX - rect.left - t.dx) / t.scale;
      const y = (event.clientY - rect.top - t.dy) / t.scale;
      this.zoom(event.deltaY < 0 ? 0.8 : 1.25, (x - s.x) / s.width, (y - s.y) / s.height);
    }, { passive: false });
    holder.addEventListener('keydown', (event) => {
      const step = 0.1;
      if (event.key === '+' || event.key === '=') this.zoom(0.8);
      else if (event.key === '-') this.zoom(1.25);
      else if (event.key === 'ArrowLeft') this.move(-step, 0);
      else if (event.key === 'ArrowRight') this.move(step, 0);
      else if (event.key === 'ArrowUp') this.move(0, -step);
      else if (event.key === 'ArrowDown') this.move(0, step);
      else return;
      event.preventDefault();
    });
    holder.addEventListener('pointerdown', (event) => {
      if (!this.state) return;
      this.pointers.set(event.pointerId, { x: event.clientX, y: event.clientY });
      holder.setPointerCapture(event.pointerId);
      this.gesture = { from: { ...this.state.shown }, points: new Map(this.pointers), moved: false };
    });
    holder.addEventListener('pointermove', (event) => {
      if (!this.gesture || !this.pointers.has(event.pointerId)) return;
      this.pointers.set(event.pointerId, { x: event.clientX, y: event.clientY });
      const rect = holder.getBoundingClientRect();
      const from = this.gesture.from;
      const t = this.transform(from);
      const [a, b] = [...this.pointers.keys()];
      const start = this.gesture.points;
      if (b !== undefined && start.has(a) && start.has(b)) {
        // Two fingers: zoom by how far apart they are, about their middle,
        // which keeps the point of the picture it began on.
        const before = distance(start.get(a), start.get(b));
        const now = distance(this.pointers.get(a), this.pointers.get(b));
        if (before < 1 || now < 1) return;
        const factor = before / now;
        const mid = middle(this.pointers.get(a), this.pointers.get(b));
        const midBefore = middle(start.get(a), start.get(b));
        const px = (midBefore.x - rect.left - t.dx) / t.scale;
        const py = (midBefore.y - rect.top - t.dy) / t.scale;
        const width = from.width * factor;
        const height = from.height * factor;
        const scale = t.scale / factor;
        this.gesture.moved = true;
        this.update({
          shown: {
            x: px - (mid.x - rect.left - (t.width - width * scale) / 2) / scale,
            y: py - (mid.y - rect.top - (t.height - height * scale) / 2) / scale,
            width,
            height,
          },
        });
        return;
      }
      const first = start.get(event.pointerId);
      if (!first) return;
      const dx = event.clientX - first.x;
      const dy = event.clientY - first.y;
      if (Math.abs(dx) + Math.abs(dy) > 3) this.gesture.moved = true;
      if (this.gesture.moved) this.update({ shown: { ...from, x: from.x - dx / t.scale, y: from.y - dy / t.scale } });
    });
    const end = (event) => {
      if (!this.gesture) return;
      const wasClick = !this.gesture.moved && this.pointers.size === 1;
      this.pointers.delete(event.pointerId);
      if (wasClick && event.type === 'pointerup') {
        const found = this.pickAt(event.clientX, event.clientY);
        if (found) this.onPick(found.program, found.line);
      }
      // A finger left on the glass goes on moving from where it is.
      this.gesture = this.pointers.size > 0
        ? { from: { ...this.state.shown }, points: new Map(this.pointers), moved: true } : null;
    };
    holder.addEventListener('pointerup', end);
    holder.addEventListener('pointercancel', end);
  }
}

function distance(a, b) {
  return Math.hypot(a.x - b.x, a.y - b.y);
}

function middle(a, b) {
  return { x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 };
}

// The squared distance from a point to a shape: to its polyline, or to the
// disc drawn for a hole.
function distanceTo(shapes, i, x, y) {
  const c = shapes.coords;
  const from = shapes.first[i];
  const to = shapes.first[i + 1];
  if (shapes.circle[i] || to - from === 2) {
    const reach = Math.max(0, Math.hypot(c[from] - x, c[from + 1] - y) - (shapes.circle[i] ? 3.5 : 0));
    return reach * reach;
  }
  let best = Infinity;
  for (let k = from; k + 3 < to; k += 2) {
    const ax = c[k];
    const ay = c[k + 1];
    const lx = c[k + 2] - ax;
    const ly = c[k + 3] - ay;
    const length = lx * lx + ly * ly;
    const along = length > 0 ? Math.max(0, Math.min(1, ((x - ax) * lx + (y - ay) * ly) / length)) : 0;
    const dx = ax + along * lx - x;
    const dy = ay + along * ly - y;
    best = Math.min(best, dx * dx + dy * dy);
  }
  return best;
}
