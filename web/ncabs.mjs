// The three tools as a JavaScript module, for Node and for a web page or a
// sender: convert, check and expand, each taking a program's bytes and
// options and giving back the exit status, the report and what it made,
// the bytes the command-line tools write.
//
//   import { expand } from 'ncabs';
//   const { status, report, output } = await expand(bytes, { control: 'fanuc', flat: true });
//
// The tools are compiled once, from the .wasm files beside this module, or
// from modules handed to useModules (the page compiles them itself).

import { madeName, safeName } from './names.js';
import { MemoryFolder, runTool } from './wasi.js';

const TOOLS = ['ncabs', 'ncabs-check', 'ncabs-expand'];
let compiled = null;  // a promise of { tool name: WebAssembly.Module }

// Uses modules already compiled: { 'ncabs': Module, 'ncabs-check': Module,
// 'ncabs-expand': Module }.
export function useModules(modules) {
  compiled = Promise.resolve(modules);
}

async function wasmBytes(name) {
  const url = new URL(`./${name}.wasm`, import.meta.url);
  if (url.protocol === 'file:') {
    const { readFile } = await import('node:fs/promises');
    return readFile(url);
  }
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${name}.wasm: ${response.status} ${response.statusText}`);
  return response.arrayBuffer();
}

function modules() {
  if (!compiled) {
    compiled = Promise.all(TOOLS.map(async (name) => WebAssembly.compile(await wasmBytes(name))))
      .then((list) => Object.fromEntries(TOOLS.map((name, i) => [name, list[i]])));
  }
  return compiled;
}

// The arguments the options give, in the order the tools' manuals list
// them. A start is three numbers, as typed: ['0', '0', '50.'].
function sharedArguments(options) {
  const args = [];
  if (options.start) args.push('--start', options.start.join(','));
  if (options.control) args.push('--control', options.control);
  if (options.to) args.push('--to', options.to);
  if (options.blockDelete) args.push('--block-delete', options.blockDelete);
  if (options.tolerance !== undefined) args.push('--tolerance', String(options.tolerance));
  return args;
}

function bytesOf(program) {
  return typeof program === 'string' ? new TextEncoder().encode(program) : new Uint8Array(program);
}

// Runs one tool over a folder of its own; onRead(share) is told of the
// share of the program read.
async function run(tool, args, folder, { stdin = '', program = null, onProgress = null } = {}) {
  const tools = await modules();
  const onRead = onProgress && program
    ? (file, offset) => {
      if (file === program && program.size > 0) onProgress(Math.min(1, offset / program.size));
    }
    : null;
  return runTool(tools[tool], tool, args, folder, { stdin, onRead });
}

// Each function returns the command line that gives the same on a
// computer (command), the exit status, and the report (standard output and
// error as the tool wrote them).
//
// ncabs: the program converted. Its prompts for the start are answered
// from options.start (three numbers as typed, read as ncabs reads them:
// 50 is 0.05); without one they are answered with nothing.
// Returns { command, status, report, output, name }.
export async function convert(program, options = {}) {
  const folder = new MemoryFolder();
  const name = safeName(options.name, 'program.nc');
  const made = madeName(name, 'abs');
  const file = folder.put(name, bytesOf(program));
  const stdin = options.start ? `${options.start.join(' ')}\n` : '';
  const args = [name, made];
  const result = await run('ncabs', args, folder, { stdin, program: file, onProgress: options.onProgress });
  const output = folder.get(made);
  return {
    status: result.status,
    report: result.stdout,
    output: output ? output.bytes().slice() : null,
    name: made,
    command: ['ncabs', ...args],
  };
}

// ncabs-check: the two programs compared. options.picture asks for the
// SVG picture too; options.convertedName names the second program.
// Returns { command, status, report, picture }.
export async function check(original, converted, options = {}) {
  const folder = new MemoryFolder();
  const name = safeName(options.name, 'program.nc');
  let other = safeName(options.convertedName, madeName(name, 'abs'));
  if (other === name) other = `other_${other}`;
  const file = folder.put(name, bytesOf(original));
  folder.put(other, bytesOf(converted));
  const args = sharedArguments(options);
  if (options.picture) args.push('--plot', 'picture.svg');
  args.push(name, other);
  const result = await run('ncabs-check', args, folder, { program: file, onProgress: options.onProgress });
  const svg = folder.get('picture.svg');
  return {
    status: result.status,
    report: result.stdout,
    picture: svg ? new TextDecoder().decode(svg.bytes()) : null,
    command: ['ncabs-check', ...args],
  };
}

// ncabs-expand: the program expanded and proven. options.flat writes plain
// moves; options.programNumber and options.maxBlocks as the manual says.
// Returns { command, status, report, output, name }: output only once
// proven.
export async function expand(program, options = {}) {
  const folder = new MemoryFolder();
  const name = safeName(options.name, 'program.nc');
  const made = madeName(name, options.flat ? 'flat' : 'exp');
  const file = folder.put(name, bytesOf(program));
  const args = sharedArguments(options);
  if (options.programNumber !== undefined) args.push('--program-number', String(options.programNumber));
  if (options.maxBlocks !== undefined) args.push('--max-blocks', String(options.maxBlocks));
  if (options.flat) args.push('--flat');
  args.push(name, made);
  const result = await run('ncabs-expand', args, folder, { program: file, onProgress: options.onProgress });
  const output = result.status === 0 ? folder.get(made) : null;
  return {
    status: result.status,
    report: result.stdout,
    output: output ? output.bytes().slice() : null,
    name: made,
    command: ['ncabs-expand', ...args],
  };
}
