// The page's pace in headless Chromium on real time, through the DevTools protocol: the interval
// between pictures put on the canvas (p50, p99) over a few hundred frames at the title and in a
// flight, pictures the game drew that never reached the canvas, and the main thread's busy share
// while the title waits (Performance.getMetrics' TaskDuration against the wall clock).
// Usage: node --experimental-websocket bench/web_pacing.js URL_OF_INDEX_HTML [SECONDS]
// (bench/web_bench.sh runs it; KV_PROFILE=1 adds where the title's main thread spends its time)
'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const url = process.argv[2];
const seconds = Number(process.argv[3] || 10);
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'kv-pacing-'));
const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-extensions',
  '--disable-background-networking', '--remote-debugging-port=0', '--window-size=640,480',
  '--user-data-dir=' + profile, 'about:blank'];
if (process.getuid && process.getuid() === 0) args.unshift('--no-sandbox');
const browser = spawn('chromium', args, { stdio: ['ignore', 'ignore', 'pipe'] });

function stop(code) {
  browser.on('exit', () => {
    fs.rmSync(profile, { recursive: true, force: true });
    process.exit(code);
  });
  browser.kill();
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function devtoolsPort() {
  for (let i = 0; i < 200; ++i) {
    try {
      return fs.readFileSync(path.join(profile, 'DevToolsActivePort'), 'utf8').split('\n')[0];
    } catch (e) {
      await sleep(50);
    }
  }
  throw new Error('Chromium gave no DevTools port');
}

async function main() {
  const port = await devtoolsPort();
  const pages = await (await fetch(`http://127.0.0.1:${port}/json/list`)).json();
  const ws = new WebSocket(pages.find((p) => p.type === 'page').webSocketDebuggerUrl);
  await new Promise((resolve, reject) => {
    ws.onopen = resolve;
    ws.onerror = reject;
  });
  let next = 0;
  const waiting = new Map();
  ws.onmessage = (m) => {
    const msg = JSON.parse(m.data);
    if (msg.id && waiting.has(msg.id)) {
      waiting.get(msg.id)(msg);
      waiting.delete(msg.id);
    }
  };
  const send = (method, params = {}) => new Promise((resolve) => {
    const id = ++next;
    waiting.set(id, resolve);
    ws.send(JSON.stringify({ id, method, params }));
  });
  const evaluate = async (expression) => {
    const r = await send('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true });
    if (r.result.exceptionDetails) throw new Error(JSON.stringify(r.result.exceptionDetails));
    return r.result.result.value;
  };
  const busy = async () => {
    const r = await send('Performance.getMetrics');
    return r.result.metrics.find((m) => m.name === 'TaskDuration').value;
  };

  await send('Performance.enable');
  await send('Page.enable');
  await send('Page.navigate', { url });
  for (let i = 0; i < 300 && (await evaluate('globalThis.KvEngine ? KvEngine.screen() : 0')) !== 1; ++i)
    await sleep(100);
  await sleep(2000);

  // Each refresh: whether a new picture reached the canvas since the last one.
  const sample = (ms) => evaluate(`new Promise((done) => {
    const shown = [], start = performance.now();
    let last = KvEngine.presented(), skipped = 0, refreshes = 0;
    function frame(t) {
      ++refreshes;
      const now = KvEngine.presented();
      if (now !== last) { shown.push(t); skipped += now - last - 1; last = now; }
      if (t - start < ${ms}) requestAnimationFrame(frame);
      else done({ shown, skipped, refreshes, ms: t - start });
    }
    requestAnimationFrame(frame);
  })`);
  const figures = (name, s, busyShare) => {
    const gaps = s.shown.slice(1).map((t, i) => t - s.shown[i]).sort((a, b) => a - b);
    const at = (q) => gaps[Math.min(gaps.length - 1, Math.floor(q * gaps.length))].toFixed(1);
    // Intervals by how many refreshes they lasted (40 pictures on a 60 Hz display: 2, 1, 2, 1...).
    const refresh = (s.ms / s.refreshes);
    const spans = {};
    for (const g of gaps) {
      const n = Math.max(1, Math.round(g / refresh));
      spans[n] = (spans[n] || 0) + 1;
    }
    const mean = gaps.reduce((a, b) => a + b, 0) / gaps.length;
    console.log(`${name}: ${s.shown.length} pictures in ${(s.ms / 1000).toFixed(1)} s ` +
      `(${(s.shown.length / (s.ms / 1000)).toFixed(1)} a second), ${s.refreshes} refreshes, ` +
      `interval mean ${mean.toFixed(1)} ms p50 ${at(0.5)} ms p99 ${at(0.99)} ms ` +
      `max ${gaps[gaps.length - 1].toFixed(1)} ms, in refreshes ${JSON.stringify(spans)}, ` +
      `${s.skipped} drawn but never shown` +
      (busyShare === undefined ? '' : `, main thread busy ${(busyShare * 100).toFixed(1)} %`));
  };

  if (process.env.KV_PROFILE) {
    // Where the title's main thread spends its time: self time by function, the top ones.
    await send('Profiler.enable');
    await send('Profiler.start');
    await sleep(3000);
    const { profile: p } = (await send('Profiler.stop')).result;
    const self = new Map();
    const dt = p.timeDeltas.reduce((a, b) => a + b, 0) / p.samples.length / 1000;
    const byId = new Map(p.nodes.map((n) => [n.id, n]));
    for (const id of p.samples) {
      const f = byId.get(id).callFrame;
      const key = (f.functionName || '(anonymous)') + ' ' + f.url.split('/').pop() + ':' + f.lineNumber;
      self.set(key, (self.get(key) || 0) + dt);
    }
    [...self].sort((a, b) => b[1] - a[1]).slice(0, 12)
      .forEach(([k, ms]) => console.log(`  ${(ms / 3).toFixed(1).padStart(7)} ms/s  ${k}`));
  }
  const wall0 = Date.now(), busy0 = await busy();
  const title = await sample(seconds * 1000);
  const busyShare = ((await busy()) - busy0) / ((Date.now() - wall0) / 1000);
  figures('title', title, busyShare);

  // Z on the title and the launch pad, Enter to take off, then Z held: a flight.
  const press = (code, ms) => evaluate(`new Promise((done) => {
    KvEngine.key('${code}', true);
    setTimeout(() => { KvEngine.key('${code}', false); setTimeout(done, ${ms}); }, 150);
  })`);
  for (const code of ['KeyZ', 'KeyZ', 'KeyZ', 'Enter']) await press(code, 1800);
  await evaluate(`KvEngine.key('KeyZ', true)`);
  await sleep(1000);
  const screen = await evaluate('KvEngine.screen()');
  const wall1 = Date.now(), busy1 = await busy();
  const flight = await sample(seconds * 1000);
  figures(`flight (screen ${screen})`, flight,
    ((await busy()) - busy1) / ((Date.now() - wall1) / 1000));
  console.log(`load average: ${os.loadavg().map((l) => l.toFixed(2)).join(' ')}, ` +
    `${os.cpus().length} cores`);
  stop(0);
}

main().catch((e) => {
  console.error(String(e && e.stack ? e.stack : e));
  stop(1);
});
