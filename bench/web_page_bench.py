"""The browser page measured in headless Chromium, from a static server on the loopback:

- the time from asking for the page to the title on the canvas, and the bytes fetched by then
  (a fresh browser each run, so nothing comes from a cache);
- a flying frame's cost in the page, during 20 s of flight driven by held keys, by each 25 ms of
  the page's clock (p50 and p99): the time of every callback the page runs (the scheduler's
  tasks, where the engine's frames run, animation frames, timers, events, the audio nodes' ends,
  promise reactions), which a loaded machine lengthens, and the processor time of every task of
  the page's main thread from Chromium's trace, which it does not;
- the whole browser's share of a core (every process and thread) while flying, beside the native
  kv of BIN (default: the web folder's sibling bin/) playing the NORMAL golden run in its window
  on an Xvfb of its own at the same time, with its X server.

Medians over the runs. Usage: web_page_bench.py WEB_FOLDER [RUNS] [BIN] [--flight: the flight only]
"""
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "src", "web", "tests"))
import kvweb  # noqa: E402

# Before the page's scripts: the moment the title is first on the canvas, and the time of every
# callback the page runs, summed by 25 ms of the page's clock: the scheduler's tasks (the engine's
# waits end there, so its frames run there), animation frames, timers, every event listener and
# on-handler (keys, the audio nodes' ends, workers' messages) and promise reactions. A callback run
# inside another is counted once, with the outer one.
PROBE = r"""
(() => {
  const probe = (window.__kvProbe = { title: null, bytes: null, buckets: new Map(), on: false,
                                      kinds: {} });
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
  let depth = 0;
  const timed = (f, kind) => typeof f !== 'function' ? f : function () {
    if (!probe.on || depth) return f.apply(this, arguments);
    ++depth;
    const t0 = performance.now();
    try { return f.apply(this, arguments); } finally {
      --depth;
      const ms = performance.now() - t0;
      const k = Math.floor(t0 / 25);
      probe.buckets.set(k, (probe.buckets.get(k) || 0) + ms);
      probe.kinds[kind] = (probe.kinds[kind] || 0) + ms;
    }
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
  const raf = window.requestAnimationFrame.bind(window);
  requestAnimationFrame(watch);
  window.requestAnimationFrame = (f) => raf(timed(f, 'animation frames'));
  const st = window.setTimeout.bind(window), si = window.setInterval.bind(window);
  window.setTimeout = (f, ...rest) => st(timed(f, 'timers'), ...rest);
  window.setInterval = (f, ...rest) => si(timed(f, 'timers'), ...rest);
  const qm = window.queueMicrotask.bind(window);
  window.queueMicrotask = (f) => qm(timed(f, 'promises'));
  if (window.Scheduler && Scheduler.prototype.postTask) {
    const post = Scheduler.prototype.postTask;
    Scheduler.prototype.postTask = function (f, ...rest) { return post.call(this, timed(f, 'scheduler tasks'), ...rest); };
  }
  const then = Promise.prototype.then;
  Promise.prototype.then = function (a, b) { return then.call(this, timed(a, 'promises'), timed(b, 'promises')); };
  // Every listener, on every target, and the same wrapper found again to remove it.
  const wrapped = new WeakMap();
  const listener = (f, type) => {
    if (typeof f !== 'function') return f;
    if (!wrapped.has(f)) wrapped.set(f, timed(f, 'events'));
    return wrapped.get(f);
  };
  const add = EventTarget.prototype.addEventListener, remove = EventTarget.prototype.removeEventListener;
  EventTarget.prototype.addEventListener = function (type, f, ...rest) { return add.call(this, type, listener(f, type), ...rest); };
  EventTarget.prototype.removeEventListener = function (type, f, ...rest) { return remove.call(this, type, listener(f, type), ...rest); };
  const handlers = [[window.AudioScheduledSourceNode, 'onended'], [window.Worker, 'onmessage'],
    [window.Worker, 'onerror'], [window.MessagePort, 'onmessage'], [window.AudioContext, 'onstatechange'],
    [window.BaseAudioContext, 'onstatechange'], [window.IDBRequest, 'onsuccess'], [window.IDBRequest, 'onerror'],
    [window.IDBTransaction, 'oncomplete'], [window.HTMLElement, 'onload'], [window.HTMLElement, 'onerror'],
    [window.XMLHttpRequest, 'onload'], [window.XMLHttpRequest, 'onerror']];
  for (const [type, name] of handlers) {
    const d = type && Object.getOwnPropertyDescriptor(type.prototype, name);
    if (!d || !d.set) continue;
    Object.defineProperty(type.prototype, name, { configurable: true, enumerable: d.enumerable,
      get: d.get, set(f) { d.set.call(this, listener(f)); } });
  }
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


def process_tree(root):
    """`root` and every process below it."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, ValueError, IndexError):
            continue
        children.setdefault(parent, []).append(int(entry))
    out, todo = [], [root]
    while todo:
        pid = todo.pop()
        out.append(pid)
        todo += children.get(pid, [])
    return out


def cpu_ns(pids):
    """Nanoseconds on a processor of every thread of the processes `pids` (schedstat, which counts
    in nanoseconds where stat counts in ticks of 10 ms)."""
    total = 0
    for pid in pids:
        try:
            tasks = os.listdir("/proc/%d/task" % pid)
        except OSError:
            continue
        for t in tasks:
            try:
                with open("/proc/%d/task/%s/schedstat" % (pid, t)) as f:
                    total += int(f.read().split()[0])
            except (OSError, ValueError, IndexError):
                pass
    return total


class NativeGame:
    """The native kv of `bin` in its window on an X server of its own, playing the NORMAL golden
    run back (a flight from start to end) beside the page, so that both are measured under the
    same load of the machine."""

    def __init__(self, bin_folder):
        self.xvfb = self.kv = None
        self.work = tempfile.mkdtemp(prefix="kv-native-")
        shutil.copy(os.path.join(bin_folder, "kv"), self.work)
        for d in ("image", "mid", "wav"):
            os.symlink(os.path.join(os.path.abspath(bin_folder), d), os.path.join(self.work, d))
        replay = os.path.join(HERE, "..", "tests", "replays", "normal_run.kvr")
        for n in range(100 + os.getpid() % 400, 140 + os.getpid() % 400):
            if os.path.exists("/tmp/.X11-unix/X%d" % n) or os.path.exists("/tmp/.X%d-lock" % n):
                continue
            self.display = ":%d" % n
            self.xvfb = subprocess.Popen(["Xvfb", self.display, "-screen", "0", "1024x768x24", "-nolisten",
                                          "tcp", "-noreset"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            env = dict(os.environ, DISPLAY=self.display)
            for _ in range(50):
                if subprocess.run(["xdpyinfo"], env=env, capture_output=True).returncode == 0:
                    break
                time.sleep(0.1)
            else:
                self.xvfb.kill()
                self.xvfb.wait()
                self.xvfb = None
                continue
            self.kv = subprocess.Popen([os.path.join(self.work, "kv"), "--window", "--play", replay],
                                       cwd=self.work, env=env, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
            # A player's window has the keyboard; without a window manager nothing gives it.
            for _ in range(50):
                found = subprocess.run(["xdotool", "search", "--name", "^KORVANTH$"], env=env,
                                       capture_output=True, text=True).stdout.split()
                if found:
                    subprocess.run(["xdotool", "windowfocus", found[0]], env=env, capture_output=True)
                    break
                time.sleep(0.1)
            return
        raise RuntimeError("no X server could be started for the native game")

    def pids(self):
        return [self.kv.pid, self.xvfb.pid]

    def running(self):
        return self.kv.poll() is None

    def close(self):
        for p in (self.kv, self.xvfb):
            if p and p.poll() is None:
                p.terminate()
                p.wait(10)
        shutil.rmtree(self.work, ignore_errors=True)


def main_thread_processor(b):
    """Ends the trace begun in the page: the processor time of every task of the page's main
    thread (its renderer's, the busiest), summed by 25 ms, in ms. The trace's own thread clock
    counts only the time the thread ran, so a loaded machine does not lengthen it."""
    b.page.call("Tracing.end")
    done = lambda: any(m["method"] == "Tracing.tracingComplete" for m in b.page.events)  # noqa: E731
    while not done():
        message = json.loads(b.page.ws.receive())
        if "method" in message:
            b.page.events.append(message)
    events = [e for m in b.page.events if m["method"] == "Tracing.dataCollected" for e in m["params"]["value"]]
    b.page.events = []
    mains = {(e["pid"], e["tid"]) for e in events
             if e.get("ph") == "M" and e.get("name") == "thread_name" and e["args"].get("name") == "CrRendererMain"}
    tasks = {}
    for e in events:
        if e.get("ph") == "X" and e.get("name") == "ThreadControllerImpl::RunTask" and (e["pid"], e["tid"]) in mains:
            tasks.setdefault((e["pid"], e["tid"]), []).append(e)
    busiest = max(tasks.values(), key=lambda ts: sum(e.get("tdur", 0) for e in ts))
    buckets = {}
    for e in busiest:
        k = e["ts"] // 25000
        buckets[k] = buckets.get(k, 0) + e.get("tdur", 0) / 1000
    lo, hi = min(buckets) + 1, max(buckets) - 1
    return [buckets.get(k, 0) for k in range(lo, hi + 1)]


def flying(server, native, seconds=20):
    """A flight of `seconds` driven by held keys: the page's callbacks by 25 ms (p50, p99, their
    count) and the whole browser's share of a core beside the native game's with its X server."""
    with kvweb.Browser() as b:
        b.add_script(PROBE)
        b.open(server.origin + "/index.html")
        kvweb.wait_screen(b, 1, 60)
        time.sleep(0.5)
        kvweb.take_off(b, record=False)
        time.sleep(2)
        browser_pids = process_tree(b.process.pid)
        b.page.call("Tracing.start", categories="toplevel", transferMode="ReportEvents")
        b.evaluate("__kvProbe.buckets.clear(); __kvProbe.kinds = {}; __kvProbe.on = true")
        started = time.time()
        before = cpu_ns(browser_pids), cpu_ns(native.pids()) if native else 0
        end = started + seconds
        moves = ["ArrowLeft", "ArrowUp", "ArrowRight", "ArrowDown"]
        i = 0
        while time.time() < end:
            b.hold(["KeyZ", moves[i % 4]], 20)
            i += 1
        after = cpu_ns(browser_pids), cpu_ns(native.pids()) if native else 0
        spent = time.time() - started
        b.evaluate("__kvProbe.on = false")
        processor = main_thread_processor(b)
        assert kvweb.screen(b) == 4, "the flight ended early"
        assert not native or native.running(), "the native game ended early"
        costs = b.evaluate("""(() => { const keys = Array.from(__kvProbe.buckets.keys());
            const lo = Math.min(...keys) + 1, hi = Math.max(...keys) - 1; const out = [];
            for (let k = lo; k <= hi; ++k) out.push(__kvProbe.buckets.get(k) || 0); return out; })()""")
        kinds = b.evaluate("__kvProbe.kinds")
        share = [(a - z) / spent / 1e7 for a, z in zip(after, before)]
        return dict(p50=percentile(costs, 50), p99=percentile(costs, 99), frames=len(costs),
                    cpu50=percentile(processor, 50), cpu99=percentile(processor, 99),
                    kinds={k: v * 40 / len(costs) for k, v in kinds.items()},
                    browser=share[0], native=share[1] if native else None)


def main():
    web = kvweb.web_folder()
    flight_only = "--flight" in sys.argv
    args = [a for a in sys.argv[1:] if a != "--flight"]
    runs = int(args[1]) if len(args) > 1 else 5
    bin_folder = args[2] if len(args) > 2 else os.path.join(os.path.dirname(web), "bin")
    if not os.access(os.path.join(bin_folder, "kv"), os.X_OK) or not shutil.which("Xvfb"):
        print("no native kv in %s (or no Xvfb): the browser's share of a core is measured alone" % bin_folder)
        bin_folder = None
    server = kvweb.StaticServer(web)
    try:
        if not flight_only:
            pictures = [first_picture(server) for _ in range(runs)]
            ms = statistics.median(p[0] for p in pictures)
            kb = statistics.median(p[1] for p in pictures) / 1000
            print("title on screen: median %.0f ms after the page was asked for (runs: %s); goal <= 1500 ms"
                  % (ms, ", ".join("%.0f" % p[0] for p in pictures)))
            print("fetched by then: median %.0f kB in %d files; goal <= 3000 kB" % (kb, pictures[0][2]))
            for name, size in sorted(pictures[0][3], key=lambda e: -e[1]):
                print("  %-32s %8.0f kB" % (name or "(the page)", size / 1000))
        native = NativeGame(bin_folder) if bin_folder else None
        try:
            flights = [flying(server, native) for _ in range(max(1, runs // 2))]
        finally:
            if native:
                native.close()
        med = lambda key: statistics.median(f[key] for f in flights)  # noqa: E731
        print("a flying frame's cost in the page (every callback it runs, by 25 ms): p50 median %.2f ms, "
              "p99 median %.2f ms (%d frames a run, runs: %s); goal p99 <= 3 ms"
              % (med("p50"), med("p99"), flights[0]["frames"],
                 ", ".join("%.2f/%.2f" % (f["p50"], f["p99"]) for f in flights)))
        print("  the page's main thread on the processor (every task, from Chromium's trace), by 25 ms: "
              "p50 median %.2f ms, p99 median %.2f ms (runs: %s)"
              % (med("cpu50"), med("cpu99"), ", ".join("%.2f/%.2f" % (f["cpu50"], f["cpu99"]) for f in flights)))
        kinds = sorted({k for f in flights for k in f["kinds"]})
        print("  by kind, ms a second: " + ", ".join(
            "%s %.1f" % (k, statistics.median(f["kinds"].get(k, 0) for f in flights)) for k in kinds))
        line = "the browser while flying: median %.1f %% of a core (runs: %s)" % (
            med("browser"), ", ".join("%.1f" % f["browser"] for f in flights))
        if native:
            line += "; the native game with its X server beside it: %.1f %% (runs: %s): %.1f times; goal <= 3" % (
                med("native"), ", ".join("%.1f" % f["native"] for f in flights),
                statistics.median(f["browser"] / max(f["native"], 0.01) for f in flights))
        print(line)
    finally:
        server.close()


if __name__ == "__main__":
    kvweb.run(main)
