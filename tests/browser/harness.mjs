// What the browser tests share: the page served from build/web by a small
// server (which can be made to vanish, as a server does), Debian's chromium
// driven by playwright-core, a page opened and a tool run as a machinist
// runs it, and the native tools to hold the page to.

import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, resolve } from 'node:path';
import { after, afterEach, before } from 'node:test';
import { chromium } from 'playwright-core';

export const root = resolve(import.meta.dirname, '../..');
export const web = resolve(root, process.env.NCABS_WEB || 'build/web');
export const native = resolve(root, process.env.NCABS_NATIVE || 'build/release');
export const examples = join(root, 'examples');
export const work = mkdtempSync(join(tmpdir(), 'ncabs-page-'));

const types = {
  '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm',
};
let server;
export let origin;
export let browser;
let serverGone = false;

// The server stops answering, as one that has gone away.
export function setServerGone(gone) {
  serverGone = gone;
}

// The contexts a test opened, closed after it even when it fails, so that a
// page left open does not hold the focus the next test's page needs.
const openContexts = new Set();

function serve(request, response) {
  if (serverGone) {
    request.socket.destroy();
    return;
  }
  const path = join(web, decodeURIComponent(new URL(request.url, 'http://x').pathname).replace(/^\/$/, '/index.html'));
  if (!path.startsWith(web) || !existsSync(path)) {
    response.writeHead(404).end();
    return;
  }
  response.writeHead(200, { 'Content-Type': types[extname(path)] || 'application/octet-stream' });
  response.end(readFileSync(path));
}

// Registers the server and the browser for the tests of a file.
export function useBrowser() {
  before(async () => {
    server = createServer(serve);
    await new Promise((done) => server.listen(0, '127.0.0.1', done));
    origin = `http://127.0.0.1:${server.address().port}`;
    browser = await chromium.launch({
      executablePath: process.env.NCABS_CHROMIUM || '/usr/bin/chromium',
      args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
        '--disable-component-update', '--disable-sync'],
    });
  });

  after(async () => {
    await browser?.close();
    server?.close();
    rmSync(work, { recursive: true, force: true });
  });

  afterEach(async () => {
    for (const context of openContexts) await context.close();
    openContexts.clear();
    serverGone = false;
  });
}

// A page loaded and ready, with every request it makes from then on.
export async function openPage(viewport = { width: 1366, height: 768 }, options = {}) {
  const context = await browser.newContext({ acceptDownloads: true, viewport, ...options });
  openContexts.add(context);
  context.on('close', () => openContexts.delete(context));
  const page = await context.newPage();
  const requests = [];
  page.on('request', (request) => requests.push(request.url()));
  await page.goto(origin);
  await page.waitForSelector('body[data-ready="yes"]');
  return { page, context, requests };
}

export async function runTool(page, program, tool, { start = ['', '', ''], second = null, control = '', blockDelete = '' } = {}) {
  if (program) await page.setInputFiles('#file', program);
  await page.check(`input[name="tool"][value="${tool}"]`);
  await page.fill('#start-x', start[0]);
  await page.fill('#start-y', start[1]);
  await page.fill('#start-z', start[2]);
  await page.selectOption('#control', control);
  if (tool !== 'convert') await page.selectOption('#block-delete', blockDelete);
  if (second) await page.setInputFiles('#second', second);
  await finishRun(page, () => page.click('#run'));
}

// Does what starts a run and waits until its results are shown.
export async function finishRun(page, begin) {
  const before = await page.evaluate(() => Number(document.body.dataset.shownRuns || 0));
  await begin();
  await page.waitForFunction((count) => Number(document.body.dataset.shownRuns || 0) > count, before,
    { timeout: 120000 });
}

export async function downloaded(page) {
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
  return { name: download.suggestedFilename(), bytes: readFileSync(await download.path()) };
}

export function nativeRun(tool, args, input = '') {
  try {
    execFileSync(join(native, tool), args, { cwd: work, input, stdio: ['pipe', 'ignore', 'ignore'] });
  } catch {
    // The status is the report's; the bytes are what is compared.
  }
}

// The status of a native tool's run, in the work folder.
export function nativeStatus(tool, args, input = '') {
  try {
    execFileSync(join(native, tool), args, { cwd: work, input, stdio: ['pipe', 'ignore', 'ignore'] });
    return 0;
  } catch (error) {
    return error.status;
  }
}

// A 20 MB surfacing program in G91.
export function largeProgram() {
  const path = join(work, 'surface.nc');
  if (existsSync(path)) return path;
  const lines = ['%', 'O2000 (SURFACE)', 'G21 G17', 'G92 X0 Y0 Z10.', 'G91 G01 Z-10.5 F800'];
  let size = 0;
  for (let i = 0; size < 20 * 1024 * 1024; ++i) {
    const line = i % 2 === 0 ? `X120.${i % 10}00 Y0.250` : `X-120.${i % 10}00 Y0.250`;
    lines.push(line);
    size += line.length + 1;
  }
  lines.push('G00 Z20.', 'M30', '%');
  writeFileSync(path, lines.join('\n') + '\n');
  return path;
}

