// Runs the tools away from the page, so that it stays responsive: one job
// at a time, its progress told as the tools read the program, its results
// sent back whole. The page ends a job it cancels by ending this worker,
// and makes the next one from what it fetched once: this script, and the
// compiled tools it hands over in the first message.

import { madeName, safeName } from './names.js';
import { splitPicture } from './picture_parts.js';
import { MemoryFolder, runTool } from './wasi.js';

let modules = null;  // tool name -> WebAssembly.Module

function startArgument(start) {
  return start.every((value) => value === '') ? [] : ['--start', start.join(',')];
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

self.onmessage = (event) => {
  const job = event.data;
  if (job.kind === 'load') {
    modules = job.modules;
    self.postMessage({ kind: 'ready' });
    return;
  }
  try {
    const result = run(job);
    const transfer = [result.listing.original.starts.buffer];
    if (result.listing.other) transfer.push(result.listing.other.starts.buffer);
    if (result.output) transfer.push(result.output.buffer);
    if (result.picture) transfer.push(...result.picture.transfer);
    self.postMessage(result, transfer);
  } catch (error) {
    self.postMessage({ kind: 'failed', message: String(error && error.message ? error.message : error) });
  }
};

function run(job) {
  const folder = new MemoryFolder();
  const name = job.program.name;
  const original = folder.put(name, new Uint8Array(job.program.bytes));
  const steps = [];
  const { options } = job;
  const common = [];
  if (options.control) common.push('--control', options.control);
  const checkOptions = [...common];
  if (options.tolerance) checkOptions.push('--tolerance', options.tolerance);

  // Progress: the share of the program its steps have read.
  let step = 0;
  let stepCount = 1;
  let told = 0;
  const onRead = (file, offset) => {
    if (file !== original || original.size === 0) return;
    const now = performance.now();
    if (now - told < 50) return;
    told = now;
    const share = Math.min(1, offset / original.size);
    self.postMessage({ kind: 'progress', value: (step + share) / stepCount });
  };
  const call = (tool, args, stdin = '') => {
    const result = runTool(modules[tool], tool, args, folder, { stdin, onRead });
    steps.push({ tool, args, status: result.status, report: result.stdout, typed: stdin.trim() });
    ++step;
    return result;
  };
  const start = startArgument(options.start);
  const blockDelete = options.blockDelete ? ['--block-delete', options.blockDelete] : [];
  let made = null;
  let other = null;  // the program the original is compared with
  let unproven = false;  // a program made that its check did not prove

  if (job.tool === 'convert' || (job.tool === 'check' && !job.second)) {
    stepCount = 2;
    made = madeName(name, 'abs');
    // ncabs asks for the start where the program sets none: it gets the
    // start typed, or nothing, and then the check says which line needs it.
    const typed = start.length > 0 ? options.start.join(' ') + '\n' : '';
    const converted = call('ncabs', [name, made], typed);
    if (converted.status === 0 || folder.get(made)) {
      other = made;
      const checked = call('ncabs-check', [...checkOptions, ...blockDelete, ...start, '--plot', 'picture.svg', name,
        made]);
      unproven = converted.status !== 0 || checked.status !== 0;
    }
  } else if (job.tool === 'check') {
    other = safeName(job.second.name, 'converted.nc');
    if (other === name) other = `other_${name}`;
    folder.put(other, new Uint8Array(job.second.bytes));
    call('ncabs-check', [...checkOptions, ...blockDelete, ...start, '--plot', 'picture.svg', name, other]);
  } else {
    stepCount = 2;
    const flat = job.tool === 'flat';
    made = madeName(name, flat ? 'flat' : 'exp');
    const expandOptions = [...checkOptions, ...start, ...blockDelete];
    if (flat) expandOptions.push('--flat');
    const expanded = call('ncabs-expand', [...expandOptions, name, made]);
    if (expanded.status === 0) {
      other = made;
      // The check compares under the switch setting the expansion was
      // made for, as the expansion's own proof did.
      const checked = call('ncabs-check', [...checkOptions, ...blockDelete, ...start, '--plot', 'picture.svg', name,
        made]);
      unproven = checked.status !== 0;
    }
  }
  const svg = folder.get('picture.svg');
  const picture = svg ? splitPicture(new TextDecoder().decode(svg.bytes())) : null;
  const output = made && folder.get(made) ? folder.get(made).bytes().slice() : null;
  const listing = {
    original: { name, starts: lineStarts(original.bytes()) },
    other: other ? { name: other, starts: lineStarts(folder.get(other).bytes()) } : null,
  };
  return { kind: 'done', tool: job.tool, steps, picture, made: output ? made : null, output, unproven, listing };
}
