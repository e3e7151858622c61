// The page's service worker: each file the page fetches is kept, and given
// from the browser's copy when the server cannot be reached, so that the
// page opens and runs offline once it has been opened online.

const CACHE = 'ncabs-page';
const FILES = ['./', 'index.html', 'page.css', 'page.js', 'listing.js', 'picture.js', 'start.js', 'tools.js',
  'names.js', 'wasi.js', 'ncabs.mjs', 'picture_parts.js', 'worker.js', 'picture_draw.js', 'painter.js', 'ncabs.wasm', 'ncabs-check.wasm', 'ncabs-expand.wasm'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));

// The server first, so that a new version is seen at once; the copy when
// the server does not answer.
self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET' || !event.request.url.startsWith(self.location.origin)) return;
  event.respondWith(fetch(event.request).then((response) => {
    if (response.ok) {
      const copy = response.clone();
      caches.open(CACHE).then((cache) => cache.put(event.request, copy));
    }
    return response;
  }).catch(() => caches.match(event.request, { ignoreSearch: true }).then((kept) => kept || Response.error())));
});
