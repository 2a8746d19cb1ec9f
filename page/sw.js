// The page's service worker: keeps one build of the site in the browser's
// cache so that the game loads and plays with no network. The build copies
// this file into the site with the build's own id and files filled in, so a
// new build is a new worker with a cache of its own, and the old one is
// deleted once the new one is complete.
//
// Whatever the network gives wins: every file is asked of the server first
// (revalidated, never taken stale from the HTTP cache), so the page after an
// update is the new one at once; only when the network fails is the cached
// build served, and that is always one whole build, never a mix.
'use strict';

const BUILD = '@KAPLIX_BUILD@';
const SITE_FILES = '@KAPLIX_SITE_FILES@'.split(' ');
const CACHE_PREFIX = 'kaplix-';
const CACHE = CACHE_PREFIX + BUILD;
// What a navigation to the page (with any query) is answered with offline.
const PAGE = 'index.html';

// The whole build is fetched afresh, bypassing the HTTP cache, before this
// worker may take over: a build is cached entirely or not at all.
self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE)
    .then((cache) => cache.addAll(SITE_FILES.map((file) => new Request(file, { cache: 'reload' }))))
    .then(() => self.skipWaiting()));
});

// Pages open now are served by this build's cache from here on; the older
// builds' caches go.
self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith(CACHE_PREFIX) && name !== CACHE)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

function fromCache(request) {
  const key = request.mode === 'navigate' ? PAGE : request;
  return caches.open(CACHE).then((cache) => cache.match(key, { ignoreSearch: true }))
    .then((answer) => answer || Response.error());
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin)
    return;
  event.respondWith(fetch(request, { cache: 'no-cache' }).catch(() => fromCache(request)));
});
