// The page's service worker: it keeps one build whole, so that the page starts and plays with no
// network once it has been visited. hash_names.js writes the build's name and files below; every
// file but index.html carries its content's hash in its name, so a name kept is never stale.
//
// - index.html is asked of the network each time (a new build shows at once), and the kept one
//   of this build answers when the network does not;
// - every other file of the build comes from the cache, the network only for what it lacks;
// - a new build installs beside the old one, fetching only the files it does not share with it,
//   and takes over only once all of them are kept: then the old build's files go. A page is
//   always one build's index.html and that build's files, never a mix.
'use strict';
const kBuild = { name: 'unnamed', files: [] };
const kCache = 'kv-' + kBuild.name;
const kScope = self.registration.scope;
const kIndex = new URL('index.html', kScope).href;
const kFiles = new Set(kBuild.files.map((f) => new URL(f, kScope).href));
// An answer of the network slower than this for index.html gives the kept page instead.
const kPageWaitMs = 4000;

async function keep() {
  const cache = await caches.open(kCache);
  // This build's own page: a server that has a newer build already makes this worker stale, and
  // its install fails (the newer worker installs instead).
  const page = await fetch(kIndex, { cache: 'no-cache' });
  const text = page.ok ? await page.clone().text() : '';
  if (!text.includes('"' + kBuild.name + '"')) throw new Error('index.html is of another build');
  const wanted = [...kFiles];
  let next = 0;
  async function worker() {
    while (next < wanted.length) {
      const url = wanted[next++];
      if (await cache.match(url)) continue;
      // Named by content: a copy any cache holds is this file.
      const held = await caches.match(url);
      if (held) await cache.put(url, held);
      else await cache.add(url);
    }
  }
  await Promise.all([worker(), worker(), worker()]);
  await cache.put(kIndex, page);
}

self.addEventListener('install', (event) => {
  event.waitUntil(keep().then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches
      .keys()
      .then((names) =>
        Promise.all(names.filter((n) => n.startsWith('kv-') && n !== kCache).map((n) => caches.delete(n))))
      .then(() => self.clients.claim())
  );
});

async function pageAnswer(request) {
  const kept = caches.open(kCache).then((c) => c.match(kIndex));
  const fresh = fetch(request, { cache: 'no-cache' });
  const late = new Promise((resolve) => setTimeout(resolve, kPageWaitMs));
  try {
    const answer = await Promise.race([fresh, late.then(() => kept)]);
    if (answer) return answer;
  } catch (e) {}
  return (await kept) || fresh;
}

async function fileAnswer(request) {
  const cache = await caches.open(kCache);
  const held = await cache.match(request.url);
  if (held) return held;
  const answer = await fetch(request);
  if (answer.ok && answer.status === 200) await cache.put(request.url, answer.clone());
  return answer;
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  url.hash = '';
  const bare = url.origin + url.pathname;
  if (request.mode === 'navigate' && (bare === kScope || bare === kIndex)) {
    event.respondWith(pageAnswer(request));
  } else if (kFiles.has(bare) && !url.search && !request.headers.has('range')) {
    event.respondWith(fileAnswer(request));
  }
});
