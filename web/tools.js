// The tools, fetched and compiled once and kept: a worker ended by Cancel is
// made again from these, with no request, so that the page goes on running
// when the server is gone or the computer is offline. The worker that paints
// the picture is made from them too.

const SCRIPTS = ['names.js', 'wasi.js', 'ncabs.mjs', 'picture_parts.js', 'start.js', 'worker.js', 'picture_draw.js', 'painter.js'];
const TOOLS = ['ncabs', 'ncabs-check', 'ncabs-expand'];

export async function loadTools() {
  const [texts, compiled] = await Promise.all([
    Promise.all(SCRIPTS.map(async (name) => {
      const response = await fetch(name);
      if (!response.ok) throw new Error(`${name}: ${response.status} ${response.statusText}`);
      return response.text();
    })),
    Promise.all(TOOLS.map(async (name) => {
      const response = await fetch(`${name}.wasm`);
      if (!response.ok) throw new Error(`${name}.wasm: ${response.status} ${response.statusText}`);
      return WebAssembly.compileStreaming(response);
    })),
  ]);
  // Each script as a blob of its own, its imports of the others pointed at
  // their blobs: the worker's modules then load with no request.
  const urls = new Map();
  SCRIPTS.forEach((name, i) => {
    let text = texts[i];
    for (const [imported, url] of urls) text = text.replaceAll(`'./${imported}'`, `'${url}'`);
    urls.set(name, URL.createObjectURL(new Blob([text], { type: 'text/javascript' })));
  });
  const modules = {};
  TOOLS.forEach((name, i) => {
    modules[name] = compiled[i];
  });
  return { worker: urls.get('worker.js'), painter: urls.get('painter.js'), modules };
}

export function makeWorker(tools) {
  const worker = new Worker(tools.worker, { type: 'module' });
  worker.postMessage({ kind: 'load', modules: tools.modules });
  return worker;
}
