"""The browser page measured in headless Chromium, from a static server on the loopback:

- the time from asking for the page to the title on the canvas, and the bytes fetched by then
  (a fresh browser each run, so nothing comes from a cache);
- a frame's cost in the page while flying: the main thread's time in the page's callbacks
  (animation frames, timers, messages: the engine's frames and the page's own work) summed over
  each 25 ms of the game's clock, p50 and p99, during 20 s of flight driven by held keys.

Medians over the runs. Usage: web_page_bench.py WEB_FOLDER [RUNS]
"""
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "web", "tests"))
import kvweb  # noqa: E402

# Before the page's scripts: the moment the title is first on the canvas, and the time each
# callback of the page takes, bucketed by 25 ms.
PROBE = r"""
(() => {
  const probe = (window.__kvProbe = { title: null, bytes: null, buckets: new Map(), on: false });
  const ink = () => {
    const c = document.getElementById('canvas');
    if (!c) return false;
    const copy = document.createElement('canvas');
    copy.width = 64; copy.height = 48;
    const g = copy.getContext('2d');
    g.drawImage(c, 0, 0, 64, 48);
    const d = g.getImageData(0, 0, 64, 48).data;
    for (let i = 0; i < d.length; i += 4) if (d[i] | d[i + 1] | d[i + 2]) return true;
    return false;
  };
  const watch = () => {
    if (probe.title === null && window.KvEngine && KvEngine.screen && KvEngine.screen() === 1 && ink()) {
      probe.title = performance.now();
      const entries = performance.getEntriesByType('resource').concat(performance.getEntriesByType('navigation'));
      probe.bytes = entries.reduce((n, e) => n + (e.transferSize || e.encodedBodySize || 0), 0);
      probe.files = entries.length;
      probe.each = entries.map((e) => [e.name.split('/').pop(), e.transferSize || e.encodedBodySize || 0]);
      return;
    }
    requestAnimationFrame(watch);
  };
  requestAnimationFrame(watch);
  const timed = (f) => function () {
    if (!probe.on) return f.apply(this, arguments);
    const t0 = performance.now();
    try { return f.apply(this, arguments); } finally {
      const t1 = performance.now();
      const k = Math.floor(t0 / 25);
      probe.buckets.set(k, (probe.buckets.get(k) || 0) + (t1 - t0));
    }
  };
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (f) => raf(timed(f));
  const st = window.setTimeout.bind(window);
  window.setTimeout = (f, ...rest) => st(typeof f === 'function' ? timed(f) : f, ...rest);
  // An engine that yields with window messages (setImmediate's stand-in) is timed there.
  const add = window.addEventListener.bind(window);
  window.addEventListener = (type, f, ...rest) =>
    add(type, type === 'message' && typeof f === 'function' ? timed(f) : f, ...rest);
})();
"""


def percentile(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(round(p / 100 * (len(values) - 1))))]


def first_picture(server):
    with kvweb.Browser() as b:
        b.add_script(PROBE)
        b.open(server.origin + "/index.html")
        b.wait_for("window.__kvProbe && __kvProbe.title !== null", 60, "the title")
        return b.evaluate("[__kvProbe.title, __kvProbe.bytes, __kvProbe.files, __kvProbe.each]")


def flying(server, seconds=20):
    with kvweb.Browser() as b:
        b.add_script(PROBE)
        b.open(server.origin + "/index.html")
        kvweb.wait_screen(b, 1, 60)
        time.sleep(0.5)
        kvweb.take_off(b, record=False)
        time.sleep(2)
        b.evaluate("__kvProbe.buckets.clear(); __kvProbe.on = true")
        end = time.time() + seconds
        moves = ["ArrowLeft", "ArrowUp", "ArrowRight", "ArrowDown"]
        i = 0
        while time.time() < end:
            b.hold(["KeyZ", moves[i % 4]], 20)
            i += 1
        b.evaluate("__kvProbe.on = false")
        assert kvweb.screen(b) == 4, "the flight ended early"
        costs = b.evaluate("""(() => { const keys = Array.from(__kvProbe.buckets.keys());
            const lo = Math.min(...keys) + 1, hi = Math.max(...keys) - 1; const out = [];
            for (let k = lo; k <= hi; ++k) out.push(__kvProbe.buckets.get(k) || 0); return out; })()""")
        return percentile(costs, 50), percentile(costs, 99), len(costs)


def main():
    web = kvweb.web_folder()
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    server = kvweb.StaticServer(web)
    try:
        pictures = [first_picture(server) for _ in range(runs)]
        ms = statistics.median(p[0] for p in pictures)
        kb = statistics.median(p[1] for p in pictures) / 1000
        print("title on screen: median %.0f ms after the page was asked for (runs: %s); goal <= 1500 ms"
              % (ms, ", ".join("%.0f" % p[0] for p in pictures)))
        print("fetched by then: median %.0f kB in %d files; goal <= 3000 kB" % (kb, pictures[0][2]))
        for name, size in sorted(pictures[0][3], key=lambda e: -e[1]):
            print("  %-32s %8.0f kB" % (name or "(the page)", size / 1000))
        frames = [flying(server) for _ in range(max(1, runs // 2))]
        print("a flying frame's cost in the page: p50 median %.2f ms, p99 median %.2f ms of 25 ms "
              "(%d frames a run, runs: %s); goal p99 <= 3 ms"
              % (statistics.median(f[0] for f in frames), statistics.median(f[1] for f in frames),
                 frames[0][2], ", ".join("%.2f/%.2f" % (f[0], f[1]) for f in frames)))
    finally:
        server.close()


if __name__ == "__main__":
    kvweb.run(main)
