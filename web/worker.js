// Runs the tools away from the page, so that it stays responsive: one job
// at a time, through the same module a Node program imports, its progress
// told as the tools read the program, its results sent back whole. The page
// ends a job it cancels by ending this worker, and makes the next one from
// what it fetched once: this script, and the compiled tools it hands over
// in the first message.

import { check, convert, expand, useModules } from './ncabs.mjs';
import { splitPicture } from './picture_parts.js';
import { startValue } from './start.js';

// A start number as the fields read it, with a point: ncabs-expand takes
// only such numbers, so that 50 read as 0.050 is given as 0.05.
function withPoint(text) {
  return text.includes('.') ? text : startValue(text).toFixed(12).replace(/0+$/, '');
}

// The byte offset of each line's start, and the end of the last line: the
// page's listing shows a line by slicing the bytes between two of them.
function lineStarts(bytes) {
  let count = 0;
  for (let i = 0; i < bytes.length; ++i) if (bytes[i] === 10) ++count;
  const last = bytes.length > 0 && bytes[bytes.length - 1] !== 10;
  const starts = new Uint32Array(count + (last ? 1 : 0) + 1);
  let n = 1;
  for (let i = 0; i < bytes.length; ++i) if (bytes[i] === 10) starts[n++] = i + 1;
  starts[starts.length - 1] = bytes.length;
  return starts;
}

self.onmessage = async (event) => {
  const job = event.data;
  if (job.kind === 'load') {
    useModules(job.modules);
    self.postMessage({ kind: 'ready' });
    return;
  }
  try {
    const result = { ...(await run(job)), run: job.run };
    const transfer = [result.listing.original.starts.buffer];
    if (result.listing.other) transfer.push(result.listing.other.starts.buffer);
    if (result.output) transfer.push(result.output.buffer);
    if (result.picture) transfer.push(...result.picture.transfer);
    self.postMessage(result, transfer);
  } catch (error) {
    self.postMessage({ kind: 'failed', run: job.run, message: String(error && error.message ? error.message : error) });
  }
};

async function run(job) {
  const name = job.program.name;
  const original = new Uint8Array(job.program.bytes);
  const { options } = job;
  const startGiven = options.start.some((value) => value !== '');
  const common = {
    start: startGiven ? options.start.map(withPoint) : null,
    control: options.control || null,
    tolerance: options.tolerance || undefined,
    blockDelete: options.blockDelete || null,
  };
  const steps = [];
  // Progress: the share of the program its steps have read.
  let stepCount = 1;
  let told = 0;
  const onProgress = (share) => {
    const now = performance.now();
    if (now - told < 50) return;
    told = now;
    self.postMessage({ kind: 'progress', run: job.run, value: (steps.length + share) / stepCount });
  };
  const step = (result, typed = '') => {
    steps.push({ tool: result.command[0], args: result.command.slice(1), status: result.status, report: result.report,
      typed });
    return result;
  };
  let made = null;  // { name, bytes } of the program made
  let other = null;  // { name, bytes } of the program the original is compared with
  let unproven = false;  // a program made that its check did not prove
  let picture = null;

  if (job.tool === 'convert' || (job.tool === 'check' && !job.second)) {
    stepCount = 2;
    // ncabs asks for the start where the program sets none: it gets the
    // start typed, or nothing, and then the check says which line needs it.
    const converted = step(await convert(original, { name, start: startGiven ? options.start : null, onProgress }),
      startGiven ? options.start.join(' ') : '');
    if (converted.output) {
      made = other = { name: converted.name, bytes: converted.output };
      const checked = step(await check(original, made.bytes, { ...common, name, convertedName: made.name,
        picture: true, onProgress }));
      unproven = converted.status !== 0 || checked.status !== 0;
      picture = checked.picture;
    }
  } else if (job.tool === 'check') {
    other = { name: job.second.name, bytes: new Uint8Array(job.second.bytes) };
    const checked = step(await check(original, other.bytes, { ...common, name, convertedName: other.name,
      picture: true, onProgress }));
    other.name = checked.command[checked.command.length - 1];
    picture = checked.picture;
  } else {
    stepCount = 2;
    const flat = job.tool === 'flat';
    const expanded = step(await expand(original, { ...common, name, flat, onProgress }));
    if (expanded.status === 0) {
      made = other = { name: expanded.name, bytes: expanded.output };
      // The check compares under the switch setting the expansion was
      // made for, as the expansion's own proof did.
      const checked = step(await check(original, made.bytes, { ...common, name, convertedName: made.name,
        picture: true, onProgress }));
      unproven = checked.status !== 0;
      picture = checked.picture;
    }
  }
  const listing = {
    original: { name, starts: lineStarts(original) },
    other: other ? { name: other.name, starts: lineStarts(other.bytes) } : null,
  };
  return {
    kind: 'done',
    tool: job.tool,
    steps,
    picture: picture ? splitPicture(picture) : null,
    made: made ? made.name : null,
    output: made ? made.bytes : null,
    unproven,
    listing,
  };
}
