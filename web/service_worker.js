// The page offline: the first visit caches the page, its code, its audio worklet and its
// icons; later visits are served from that cache, so that a reload with no network plays.
// The build names the cache after what it holds, and a new one drops the old.
'use strict';

const cacheName = 'brivantelo-@VERSION@';
const cached = [
  './',
@FILES@];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cacheName)
                      .then((cache) => cache.addAll(cached))
                      .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
                      .then((names) => Promise.all(names
                          .filter((name) => name.startsWith('brivantelo-') && name !== cacheName)
                          .map((name) => caches.delete(name))))
                      .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') {
    return;
  }
  event.respondWith(caches.open(cacheName)
                        .then((cache) => cache.match(event.request, {ignoreSearch: true}))
                        .then((response) => response || fetch(event.request)));
});
