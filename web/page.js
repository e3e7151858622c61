// The page: a program from a file, a drop or the clipboard, a tool and its
// options, and the result: the verdict, the report with each FILE:LINE a
// link to that line, both programs line by line beside their toolpaths,
// and the program made, to download.

import { Listing } from './listing.js';
import { safeName } from './names.js';
import { Picture } from './picture.js';
import { startProblem } from './start.js';
import { loadTools, makeWorker } from './tools.js';

// The most the page runs: the tools hold the program, what they write and
// their own work in the browser's memory.
const LARGEST = 100 * 1024 * 1024;
const TOO_LARGE = document.getElementById('limit').textContent.replace(/\s+/g, ' ').trim();

const $ = (id) => document.getElementById(id);
const encoder = new TextEncoder();

// The program: { name, bytes, file } where file is the File it was read
// from, read again at each run.
let program = null;
let pasteLineEnd = '\n';  // the line end of the text last pasted
let second = null;  // { name, file }
let tools = null;  // what was fetched, kept for each new worker
let worker = null;
let ready = false;
let running = false;
let started = 0;
let ticking = null;
let made = null;  // { name, bytes } of the program made
let shown = null;  // the run shown: its names and bytes, for the links
let runNumber = 0;  // of the run under way: what arrives for another is dropped

const listings = {
  original: new Listing($('original-lines'), (line) => pickLine(0, line)),
  other: new Listing($('other-lines'), (line) => pickLine(1, line)),
};
const picture = new Picture($('picture'), (which, line) => {
  const listing = which === 0 ? listings.original : listings.other;
  listing.pick(line, true, false);
  picture.light(which, line);
});

// --- The tools ---------------------------------------------------------------

async function start() {
  if ('serviceWorker' in navigator && location.protocol.startsWith('http')) {
    // Offline, the page and its tools come from the browser's copy.
    navigator.serviceWorker.register('offline.js').catch(() => {});
  }
  try {
    tools = await loadTools();
  } catch (error) {
    $('verdict').textContent = `The page could not load its tools: ${error.message || error}. Reload the page.`;
    $('verdict').className = 'bad';
    return;
  }
  picture.usePainter(tools.painter);
  startWorker();
}

function startWorker() {
  ready = false;
  const made = makeWorker(tools);
  worker = made;
  // A worker ended by Cancel may still have a message on its way.
  made.onmessage = (event) => {
    if (worker === made) onMessage(event.data);
  };
  made.onerror = (event) => {
    if (worker === made && running) finish({ kind: 'failed', message: event.message || 'the tools stopped' });
  };
}

function onMessage(message) {
  if (message.run !== undefined && message.run !== runNumber) return;
  if (message.kind === 'ready') {
    ready = true;
    // The time from navigation to the first ready, for the figures.
    if (!document.body.dataset.ready) document.body.dataset.readyAfter = Math.round(performance.now());
    document.body.dataset.ready = 'yes';
    updateRun();
  } else if (message.kind === 'progress') {
    $('progress').value = Math.round(message.value * 100);
  } else {
    finish(message);
  }
}

// Run is usable with a program, a start the tools can read, and no run
// under way; the note beside it says what is missing.
function updateRun() {
  const problem = showStart();
  let why = '';
  if (!ready) why = 'The tools are loading.';
  else if (program === null) why = 'Open, drop or paste a program first.';
  else if (problem) why = 'The start needs mending first.';
  $('run').disabled = why !== '' || running;
  $('run-why').textContent = running ? '' : why;
}

// --- The program -------------------------------------------------------------

// What belonged to the program before: its second file, its results, its
// listing, its picture and its download.
function forget() {
  // A run under way belongs to the program before: it is ended.
  if (running) cancel();
  second = null;
  $('second').value = '';
  $('second-name').textContent = '';
  clearResults('');
  $('elapsed').textContent = '';
  picture.clear();
  setStartProblem('');
}

// What a run showed: its verdict (replaced by verdict), report, listings,
// differences and download.
function clearResults(verdict) {
  made = null;
  shown = null;
  $('download').disabled = true;
  $('download').textContent = 'Download';
  $('download-note').textContent = '';
  $('download').className = '';
  $('verdict').textContent = verdict;
  $('verdict').className = '';
  $('report').textContent = '';
  $('progress').value = 0;
  $('workbench').hidden = true;
  $('differences').replaceChildren();
}

function take(name, bytes, file = null) {
  forget();
  if (bytes.length > LARGEST) {
    refuse(`${name} is ${megabytes(bytes.length)}. ${TOO_LARGE}`);
    return;
  }
  if (bytes.length === 0) {
    refuse(`${name} is empty: there is no program to run.`);
    return;
  }
  program = { name: safeName(name, 'program.nc'), bytes, file };
  $('loaded').textContent = `${program.name}: ${megabytes(bytes.length)}, ready to run.`;
  updateRun();
}

function megabytes(size) {
  return size < 10000 ? `${size} bytes` : `${(size / 1048576).toFixed(1)} MB`;
}

async function takeFile(file) {
  // The box holds what is pasted; a file opened replaces it.
  $('paste').value = '';
  if (file.size > LARGEST) {
    forget();
    refuse(`${file.name} is ${megabytes(file.size)}. ${TOO_LARGE}`);
    return;
  }
  take(file.name, new Uint8Array(await file.arrayBuffer()), file);
}

function refuse(sentence) {
  program = null;
  $('loaded').textContent = sentence;
  updateRun();
}

// Choosing the same file again must read it again: the chooser is emptied
// once its file is taken, so that it tells of the next choice.
$('file').addEventListener('change', async () => {
  const file = $('file').files[0];
  if (!file) return;
  await takeFile(file);
  $('file').value = '';
});

$('second').addEventListener('change', () => {
  const file = $('second').files[0];
  second = file ? { name: safeName(file.name, 'converted.nc'), file } : null;
  $('second-name').textContent = second ? `${second.name} is checked against the program.` : '';
});

const drop = $('drop');
drop.addEventListener('dragover', (event) => {
  event.preventDefault();
  drop.classList.add('over');
});
drop.addEventListener('dragleave', () => drop.classList.remove('over'));
drop.addEventListener('drop', (event) => {
  event.preventDefault();
  drop.classList.remove('over');
  if (event.dataTransfer.files.length > 0) takeFile(event.dataTransfer.files[0]);
});
$('open').addEventListener('click', () => $('file').click());

// A text area keeps its lines apart by LF alone: a program pasted with CR LF
// keeps its CR LF in the bytes run.
$('paste').addEventListener('paste', (event) => {
  const text = event.clipboardData ? event.clipboardData.getData('text/plain') : '';
  pasteLineEnd = text.includes('\r\n') ? '\r\n' : '\n';
});
$('paste').addEventListener('input', () => {
  const text = $('paste').value;
  if (text === '') {
    if (program && program.file === null) {
      program = null;
      forget();
      $('loaded').textContent = 'No program yet.';
      updateRun();
    }
    return;
  }
  take('pasted.nc', encoder.encode(pasteLineEnd === '\n' ? text : text.replace(/\n/g, pasteLineEnd)));
});

function tool() {
  return document.querySelector('input[name="tool"]:checked').value;
}

// Block delete is an option of the tools that read it: the check, and the
// expansion with its check.
function showOptions() {
  $('second-box').hidden = tool() !== 'check';
  $('block-delete-box').hidden = tool() === 'convert';
}
for (const radio of document.querySelectorAll('input[name="tool"]')) radio.addEventListener('change', showOptions);
showOptions();

// --- The start ------------------------------------------------------------------

for (const axis of ['x', 'y', 'z']) $(`start-${axis}`).addEventListener('input', () => {
  startNeed = null;
  updateRun();
});

// What the last run said of the start: the program needs one, at a line.
let startNeed = null;

function setStartProblem(text, link = null) {
  startNeed = text ? { text, link } : null;
  showStart();
}

// The start's problem beside its fields: what ncabs would not read, or
// the line that needs a start the fields do not give.
function showStart() {
  const fields = ['x', 'y', 'z'].map((axis) => $(`start-${axis}`));
  const problem = startProblem(fields);
  const box = $('start-problem');
  box.replaceChildren();
  if (problem) {
    box.append(problem);
  } else if (startNeed) {
    box.append(startNeed.text);
    if (startNeed.link) box.append(' ', startNeed.link);
    for (const field of fields) if (field.value.trim() === '') field.setAttribute('aria-invalid', 'true');
  }
  box.hidden = box.childNodes.length === 0;
  return problem;
}

// --- A run -------------------------------------------------------------------

$('run').addEventListener('click', async () => {
  if (!program || running || $('run').disabled) return;
  running = true;
  const run = ++runNumber;
  // Focus goes to the verdict, which tells of the run, not to the page.
  $('verdict').focus();
  clearResults('Running...');
  $('cancel').disabled = false;
  setStartProblem('');
  updateRun();
  started = performance.now();
  ticking = setInterval(tick, 100);
  tick();
  // A file is read at each run, so that a program edited since is run as
  // it now is.
  let bytes = program.bytes;
  let checked = null;
  try {
    if (program.file) bytes = program.bytes = new Uint8Array(await program.file.arrayBuffer());
    if (tool() === 'check' && second) {
      const name = second.name === program.name ? `other_${second.name}` : second.name;
      checked = { name, bytes: new Uint8Array(await second.file.arrayBuffer()) };
    }
  } catch {
    finish({ kind: 'failed', sentence: `${program.name} could not be read again: it has changed since it was opened, ` +
      'and the browser reads a changed file only when it is chosen again. Open it again to run it as it now is.' });
    return;
  }
  // Cancelled, or another program taken, while the file was read.
  if (!running || run !== runNumber) return;
  const programBuffer = bytes.slice().buffer;
  const checkedBuffer = checked ? checked.bytes.slice().buffer : null;
  shown = { original: { name: program.name, bytes }, other: checked };
  worker.postMessage({
    kind: 'run',
    run,
    tool: tool(),
    program: { name: program.name, bytes: programBuffer },
    second: checked ? { name: checked.name, bytes: checkedBuffer } : null,
    options: {
      start: ['x', 'y', 'z'].map((axis) => $(`start-${axis}`).value.trim()),
      control: $('control').value,
      blockDelete: tool() === 'convert' ? '' : $('block-delete').value,
      tolerance: $('tolerance').value.trim(),
    },
  }, checked ? [programBuffer, checkedBuffer] : [programBuffer]);
});

function tick() {
  $('elapsed').textContent = `${((performance.now() - started) / 1000).toFixed(1)} s`;
}

function cancel() {
  if (!running) return;
  ++runNumber;
  worker.terminate();
  finish({ kind: 'cancelled' });
  startWorker();
}
$('cancel').addEventListener('click', cancel);
document.addEventListener('keydown', (event) => {
  if (event.key === 'Escape' && running) {
    event.preventDefault();
    cancel();
  }
});

// Each run that ended, counted for the tests that wait for one.
function ended() {
  document.body.dataset.shownRuns = String(Number(document.body.dataset.shownRuns || 0) + 1);
}

function finish(result) {
  running = false;
  $('cancel').disabled = true;
  if (result.kind === 'cancelled' || result.kind === 'failed') {
    clearInterval(ticking);
    tick();
    ended();
    if (result.kind === 'cancelled') {
      $('verdict').textContent = 'Cancelled: nothing was made.';
      $('progress').value = 0;
    } else {
      $('verdict').textContent = result.sentence || `The page could not run the tools: ${result.message}`;
      $('verdict').className = 'bad';
    }
    updateRun();
    return;
  }
  $('progress').value = 100;
  showResult(result);
  updateRun();
  // The time runs until the results are drawn.
  requestAnimationFrame(() => setTimeout(() => {
    clearInterval(ticking);
    tick();
    ended();
  }, 0));
}

const NEEDS_START = /^(.+?):(\d+): \w+ here depends on where the tool stands at the start/m;

// What the tools said: the verdict, the report, the listings and the picture.
function showResult(result) {
  const last = result.steps[result.steps.length - 1];
  const first = result.steps[0];
  const needsStart = result.steps.map((step) => NEEDS_START.exec(step.report)).find(Boolean);
  let verdict;
  if (needsStart) {
    verdict = 'Not run: the program needs its start. Give Start X, Y and Z.';
  } else if (first.status !== 0 && first.tool !== 'ncabs-check') {
    verdict = first.tool === 'ncabs' ? 'ncabs stopped: the output holds the lines before the stop.' : 'Not expanded.';
  } else if (last.status === 0) {
    verdict = result.tool === 'check' ? 'The same toolpath.' : 'Done, and the same toolpath.';
  } else if (last.status === 1) {
    verdict = 'The toolpaths differ: each difference is listed below.';
  } else {
    verdict = 'Not checked in full: the report says why.';
  }
  const good = !needsStart && result.steps.every((s) => s.status === 0);
  $('verdict').textContent = verdict;
  $('verdict').className = good ? 'good' : 'bad';

  // The names the report uses, and the bytes behind them.
  const names = new Map([[result.listing.original.name, 'original']]);
  if (result.listing.other) names.set(result.listing.other.name, 'other');
  if (result.output) made = { name: result.made, bytes: result.output };
  // The other program is the one made, or the one chosen to check.
  const otherBytes = shown.other ? shown.other.bytes : result.output;

  // A program made from a guessed start is no program to run.
  if (made && !needsStart) {
    $('download').disabled = false;
    $('download').textContent = `Download ${made.name}`;
    if (result.unproven) {
      $('download').className = 'unproven';
      $('download-note').textContent = `${made.name} is not proven the same toolpath: read the report first.`;
    } else {
      $('download').className = 'proven';
      $('download-note').textContent = `${made.name} is proven the same toolpath.`;
    }
  }

  const marked = { original: new Set(), other: new Set() };
  const report = $('report');
  report.textContent = '';
  for (const step of result.steps) {
    const heading = document.createElement('strong');
    heading.textContent = `${step.tool} ${step.args.join(' ')}  (exit status ${step.status})\n`;
    report.append(heading);
    // ncabs's prompts, with the answers the start fields gave them.
    const text = step.report.replace(/^\n?INPUT START-X:\nINPUT START-Y:\nINPUT START-Z:/, '(start typed: ' +
      (step.typed || 'nothing') + ')\n');
    appendReport(report, text.replace(/\n+$/, ''), names, marked);
    report.append('\n');
  }
  if (needsStart) {
    const link = lineLink(`${needsStart[1]}:${needsStart[2]}`, names.get(needsStart[1]) || 'original',
      Number(needsStart[2]));
    setStartProblem(`The program needs its start: ncabs asks where the tool stands at line ${needsStart[2]}, ` +
      'the first move whose place only the start gives.', link);
  }

  // The listings, and the picture.
  $('workbench').hidden = false;
  $('original-title').textContent = `The original, ${result.listing.original.name}`;
  listings.original.show(shown.original.bytes, result.listing.original.starts, marked.original);
  $('other-box').hidden = !result.listing.other;
  if (result.listing.other) {
    $('other-title').textContent = `${result.tool === 'check' && shown.other ? 'The program checked' : 'The result'}, ` +
      result.listing.other.name;
    listings.other.show(otherBytes, result.listing.other.starts, marked.other);
  }
  $('picture-box').hidden = !result.picture;
  if (result.picture) {
    picture.show(result.picture);
    const lastLine = picture.lastLine;
    $('play-line').max = String(lastLine);
    $('play-line').value = String(lastLine);
    $('play-at').textContent = `${lastLine} (all)`;
  }
  showDifferences(result);
}

// The report's findings, as the picture's text alternative.
function showDifferences(result) {
  const list = $('differences');
  list.replaceChildren();
  const check = result.steps.find((step) => step.tool === 'ncabs-check');
  if (!check) return;
  for (const line of check.report.split('\n')) {
    if (!/^\S+:\d+: /.test(line) || line.includes(': note: ')) continue;
    const item = document.createElement('li');
    item.textContent = line;
    list.append(item);
  }
  if (list.children.length === 0) {
    const item = document.createElement('li');
    item.textContent = check.status === 0 ? 'None: the two toolpaths are the same.' : 'None marked: the report says why.';
    list.append(item);
  }
}

function lineLink(text, which, line) {
  const link = document.createElement('a');
  link.href = '#';
  link.textContent = text;
  link.addEventListener('click', (event) => {
    event.preventDefault();
    showLine(which, line);
  });
  return link;
}

// The report's lines, each FILE:LINE in them a link to that line, and each
// line named marked in its listing.
function appendReport(report, text, names, marked) {
  if (text === '') return;
  const pattern = new RegExp(`(${[...names.keys()].sort((a, b) => b.length - a.length)
    .map((name) => name.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')).join('|')}):(\\d+)`, 'g');
  for (const line of text.split('\n')) {
    let from = 0;
    for (const match of line.matchAll(pattern)) {
      report.append(line.slice(from, match.index));
      const which = names.get(match[1]);
      marked[which].add(Number(match[2]));
      report.append(lineLink(match[0], which, Number(match[2])));
      from = match.index + match[0].length;
    }
    report.append(line.slice(from) + '\n');
  }
}

// A line of a program: its listing scrolled to it, the line chosen and
// focused, its moves lit.
function showLine(which, line) {
  if (which === 'other' && $('other-box').hidden) which = 'original';
  listings[which].pick(line, true, false);
  picture.light(which === 'original' ? 0 : 1, line);
}

function pickLine(which, line) {
  picture.light(which, line);
}

$('download').addEventListener('click', () => {
  if (!made) return;
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([made.bytes], { type: 'application/octet-stream' }));
  link.download = made.name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
});

// --- The picture: zoom, move, playback -------------------------------------------

$('zoom-in').addEventListener('click', () => picture.zoom(0.8));
$('zoom-out').addEventListener('click', () => picture.zoom(1.25));
$('zoom-reset').addEventListener('click', () => picture.reset());

function playTo(line) {
  const last = Number($('play-line').max);
  $('play-line').value = String(line);
  $('play-at').textContent = line >= last ? `${last} (all)` : String(line);
  picture.playTo(line >= last ? Infinity : line);
}
$('play-line').addEventListener('input', () => {
  stopPlaying();
  playTo(Number($('play-line').value));
});

let playing = 0;
function stopPlaying() {
  if (!playing) return;
  cancelAnimationFrame(playing);
  playing = 0;
  $('play').textContent = 'Play';
}
$('play').addEventListener('click', () => {
  if (playing) {
    stopPlaying();
    return;
  }
  const last = Number($('play-line').max);
  let line = Number($('play-line').value);
  if (line >= last) line = 0;
  // The whole program in about ten seconds, one line a frame at least.
  const perFrame = Math.max(1, Math.ceil(last / 600));
  $('play').textContent = 'Pause';
  const step = () => {
    line = Math.min(last, line + perFrame);
    playTo(line);
    if (line >= last) {
      playing = 0;
      $('play').textContent = 'Play';
      return;
    }
    playing = requestAnimationFrame(step);
  };
  playing = requestAnimationFrame(step);
});

start();
