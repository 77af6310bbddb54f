// Offline play: the first visit keeps the page, the game, its pictures, fonts and music in a cache named after
// this build; later visits are answered from it, so the game starts with the network off. A new build brings a new
// version here, which makes the browser install this worker again: it fills a fresh cache and drops the old ones.
// The build writes the version and the list of files (web/finish_site.cmake).
'use strict';

const CACHE = 'zenoblast-@ZB_CACHE_VERSION@';
const FILES = [
    './',
    @ZB_CACHED_FILES@
];

self.addEventListener('install', (event) => {
    event.waitUntil(
        caches.open(CACHE)
            // Past the browser's HTTP cache: it may still hold the previous build's files.
            .then((cache) => cache.addAll(FILES.map((file) => new Request(file, { cache: 'reload' }))))
            .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
    event.waitUntil(
        caches.keys()
            .then((names) => Promise.all(names.filter((name) => name.startsWith('zenoblast-') && name !== CACHE)
                .map((name) => caches.delete(name))))
            .then(() => self.clients.claim()));
});

// The cache first (the page's words after "?" do not name another file), then the network; what the network
// brings that the cache lacks (the package, a file added later) is not kept.
self.addEventListener('fetch', (event) => {
    const request = event.request;
    if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin)
        return;
    event.respondWith(
        caches.open(CACHE)
            .then((cache) => cache.match(request, { ignoreSearch: true }))
            .then((cached) => cached || fetch(request)));
});
