// Paints the toolpaths away from the page, on the canvas the page handed
// over: a picture of 80,000 moves takes longer to draw than a page may be
// held. The page tells it what to show; it answers with what it drew.

import { drawPicture, orderOf } from './picture_draw.js';

let canvas = null;
let state = null;
let pending = false;

self.onmessage = (event) => {
  const message = event.data;
  if (message.kind === 'canvas') {
    canvas = message.canvas;
    return;
  }
  if (message.kind === 'show') {
    state = { ...message.state, order: orderOf(message.state.parts) };
  } else if (state) {
    Object.assign(state, message.state);
  }
  if (!pending && state) {
    // What arrives before the next frame is drawn once.
    pending = true;
    (self.requestAnimationFrame || ((f) => setTimeout(f, 0)))(paint);
  }
};

function paint() {
  pending = false;
  if (!canvas || !state) return;
  const width = Math.round(state.width * state.ratio);
  const height = Math.round(state.height * state.ratio);
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
  }
  const drawn = drawPicture(canvas.getContext('2d'), state);
  self.postMessage({ kind: 'drawn', ...drawn });
}
