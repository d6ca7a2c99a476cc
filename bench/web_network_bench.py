#!/usr/bin/env python3
"""The page on a slow line: Chromium's network emulation (DevTools protocol) with a fresh profile
each run, the page served by kv_board at /play/ and by a static server. For each line: the title
on the screen (from the navigation's start to the title's first picture on the canvas) and, for a
take-off at once (the launch pad as soon as the title is up, then Enter), the moment the flight
flies (the play screen, no "Loading the pictures" line, the picture moving). Medians of RUNS.

Usage: bench/web_network_bench.py [BUILD] [RUNS] [LINE...]
  BUILD      the build folder with web/ and bin/kv_board (default build)
  RUNS       runs of each (default 3)
  LINE       fast3g, 4g (default both)
"""
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "src", "web", "tests"))
import kvweb  # noqa: E402

# Chromium's DevTools presets: the line's rate (90 % of its nominal one) and the latency it adds
# to each request (the round trip times a factor for what a real line's handshakes add). "Fast 3G"
# is 1.6 Mbit/s and 150 ms, which DevTools since names "Slow 4G"; the faster line is its "Fast 4G".
LINES = {
    "fast3g": {"title": "Fast 3G", "download": 1.6e6 / 8 * 0.9, "upload": 750e3 / 8 * 0.9, "latency": 150 * 3.75},
    "4g": {"title": "4G", "download": 9e6 / 8 * 0.9, "upload": 1.5e6 / 8 * 0.9, "latency": 60 * 2.75},
}

TITLE_PROBE = r"""
(() => {
  const probe = (window.__kvLine = { title: null });
  const watch = () => {
    const c = document.getElementById('canvas');
    if (c && window.KvEngine && KvEngine.screen && KvEngine.screen() === 1 && KvEngine.presented() > 0) {
      probe.title = performance.now();
      return;
    }
    requestAnimationFrame(watch);
  };
  requestAnimationFrame(watch);
})();
"""
LOADING = "KvPage.messages().some(m => m.startsWith('Loading the pictures'))"


def start_board(kv_board, data, web):
    log = open(os.path.join(data, "server.log"), "w+")
    board = subprocess.Popen([kv_board, "serve", "--listen", "127.0.0.1:0", "--db",
                              "sqlite:" + os.path.join(data, "board.db"), "--data", data, "--web", web,
                              "--workers", "1"], stdout=log, stderr=subprocess.STDOUT)
    deadline = time.time() + 30
    while True:
        with open(log.name) as f:
            found = re.search(r"http://127\.0\.0\.1:[0-9]+", f.read())
        if found:
            try:
                with urllib.request.urlopen(found.group(0) + "/api/health", timeout=10):
                    return board, found.group(0)
            except OSError:
                pass
        if board.poll() is not None or time.time() > deadline:
            raise RuntimeError("kv_board did not start")
        time.sleep(0.1)


def one_run(url, line, fly):
    with kvweb.Browser() as b:
        b.page.call("Network.enable")
        b.page.call("Network.setCacheDisabled", cacheDisabled=True)
        b.page.call("Network.emulateNetworkConditions", offline=False, latency=line["latency"],
                    downloadThroughput=line["download"], uploadThroughput=line["upload"])
        b.add_script(TITLE_PROBE)
        b.open(url)
        title = b.wait_for("__kvLine.title", 120, "the title") / 1000
        flies = None
        if fly:
            kvweb.take_off(b, record=False)
            deadline = time.time() + 180
            while time.time() < deadline:
                if kvweb.screen(b) == 4 and not b.evaluate(LOADING) and b.moving(0.5):
                    flies = b.evaluate("performance.now()") / 1000
                    break
                time.sleep(0.05)
            else:
                print("    no flight: screen %s, the page says %r" % (kvweb.screen(b), b.messages()))
        return title, flies


def main():
    args = sys.argv[1:]
    build = os.path.abspath(args[0] if args else "build")
    runs = int(args[1]) if len(args) > 1 else 3
    lines = args[2:] or list(LINES)
    web = os.path.join(build, "web")
    kv_board = os.path.join(build, "bin", "kv_board")
    data = tempfile.mkdtemp(prefix="kv-line-bench-")
    board, origin = start_board(kv_board, data, web)
    static = kvweb.StaticServer(web)
    static.httpd.handle_error = lambda *args: None  # a browser closed before its answer's end
    try:
        for name in lines:
            line = LINES[name]
            print("%s (%.2f Mbit/s, %.1f ms a request), %d runs, a fresh profile each:"
                  % (line["title"], line["download"] * 8 / 1e6, line["latency"], runs))
            for where, url, fly in (("board", origin + "/play/", name == "fast3g"),
                                    ("static server", static.origin + "/index.html", False)):
                got = [one_run(url, line, fly) for _ in range(runs)]
                titles = [t for t, _ in got]
                print("  %-14s title on the screen  median %.2f s  (%s)"
                      % (where, statistics.median(titles), " ".join("%.2f" % t for t in titles)))
                if fly:
                    flies = [f for _, f in got if f is not None]
                    print("  %-14s a take-off at once flies at  median %s  (%s)%s"
                          % (where, "%.1f s" % statistics.median(flies) if flies else "-",
                             " ".join("%.1f" % f if f is not None else "-" for _, f in got),
                             "" if len(flies) == len(got) else
                             "; no flight within 180 s in %d of %d runs" % (len(got) - len(flies), len(got))))
                sys.stdout.flush()
    finally:
        static.close()
        board.terminate()
        board.wait(10)


if __name__ == "__main__":
    main()
