"""A live flight in the page, driven by held keys as a player flies: the title on the canvas with
its piece of music fetched alone (not the whole set) and before the flights' pictures were asked
for (the later pack, which the flight then waits for if need be), the launch pad set to record, the take-off
skipped, a few seconds of flight, F6 back to the title; the page's download button then gives
the recording, and kv_replay verifies it."""
import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kvweb  # noqa: E402

REPLAY_BYTES = 2 + 16 + 65536 * 6 + 24 + 4

# Before the page's scripts: when each address was first fetched, and the moment the title is
# first on the canvas with the files fetched by then.
TITLE_PROBE = r"""
(() => {
  const probe = (window.__kvTitle = { at: null, files: null, asked: {} });
  const fetched = window.fetch.bind(window);
  window.fetch = (url, ...rest) => {
    const name = String(url && url.url ? url.url : url).split('/').pop();
    if (!(name in probe.asked)) probe.asked[name] = performance.now();
    return fetched(url, ...rest);
  };
  const watch = () => {
    const c = document.getElementById('canvas');
    if (c && window.KvEngine && KvEngine.screen && KvEngine.screen() === 1) {
      const g = Object.assign(document.createElement('canvas'), { width: 64, height: 48 }).getContext('2d');
      g.drawImage(c, 0, 0, 64, 48);
      if (g.getImageData(0, 0, 64, 48).data.some((v, i) => i % 4 !== 3 && v)) {
        probe.at = performance.now();
        probe.files = performance.getEntriesByType('resource').map((e) => e.name.split('/').pop());
        return;
      }
    }
    requestAnimationFrame(watch);
  };
  requestAnimationFrame(watch);
})();
"""


def main():
    web = kvweb.web_folder()
    kv_replay = os.environ.get("KV_REPLAY") or (sys.argv[2] if len(sys.argv) > 2 else "")
    if not os.access(kv_replay, os.X_OK):
        raise kvweb.Skip("no kv_replay given")
    server = kvweb.StaticServer(web)
    shots = kvweb.artifacts()
    try:
        with kvweb.Browser() as b:
            b.add_script(TITLE_PROBE)
            b.open(server.origin + "/index.html")
            kvweb.wait_screen(b, 1, 60)
            time.sleep(1)
            assert b.canvas_ink() > 0.02, "the title is not on the canvas"
            title = b.wait_for("__kvTitle.at !== null && __kvTitle", 10, "the title seen by the probe")
            start_pack = kvweb.built(web, "kv-data.start.bin.gz")
            later_pack = kvweb.built(web, "kv-data.later.bin.gz")
            assert start_pack in title["files"], title["files"]
            later = [n for n in title["files"] if n.startswith("kv-data.later")]
            assert not later, "the flights' pictures were fetched before the title: %s" % later
            asked = [n for n, t in title["asked"].items() if n.startswith("kv-data.later") and t <= title["at"]]
            assert not asked, "the flights' pictures were asked for before the title: %s" % asked
            b.wait_for("performance.getEntriesByType('resource').some(e => e.name.endsWith(%s))"
                       % json.dumps(later_pack), 30, "the flights' pictures fetched once the title is up")
            b.screenshot(os.path.join(shots, "title.png"))
            # The effects decoded once, and of the music only what the title needs so far.
            b.wait_for("KvPage.soundState().effects === 6", 20, "the six effects decoded")
            b.wait_for("KvPage.soundState().source", 20, "the title's piece playing")
            pieces = b.evaluate("performance.getEntriesByType('resource').map(e => e.name)"
                                ".filter(n => n.endsWith('.ogg')).map(n => n.split('/').pop())")
            assert any(p.startswith("01jdrive-") for p in pieces), pieces
            assert len(pieces) <= 2, "more music fetched than the title needs: %s" % pieces

            kvweb.take_off(b, record=True)
            # Fly: the game reads held keys once a frame.
            for keys, frames in ((["KeyZ"], 40), (["KeyZ", "ArrowLeft"], 30), (["KeyX", "ArrowUp"], 30),
                                 (["KeyZ", "ArrowRight"], 50), (["KeyX"], 30), (["KeyZ", "ArrowDown"], 20),
                                 (["KeyZ", "ArrowLeft"], 40)):
                b.hold(keys, frames)
            b.screenshot(os.path.join(shots, "flight.png"))
            kvweb.press_until(b, "F6", 1)  # back to the title: the recording is kept

            b.wait_for("!document.getElementById('download').disabled", 20,
                       "the download offered (the game's file: %r bytes)"
                       % b.evaluate("(f => f && f.length)(KvEngine.readFile('replay_w.kvr'))"))
            b.click("#download")
            path = os.path.join(b.downloads, "replay_w.kvr")
            deadline = time.time() + 20
            while not (os.path.exists(path) and os.path.getsize(path) == REPLAY_BYTES):
                assert time.time() < deadline, "no download: %s" % os.listdir(b.downloads)
                time.sleep(0.1)
            with open(path, "rb") as f:
                downloaded = f.read()
            in_page = b.evaluate("Array.from(KvEngine.readFile('replay_w.kvr'))")
            assert bytes(in_page) == downloaded, "the download is not the game's file"
            check = subprocess.run([kv_replay, "--json", path], capture_output=True, text=True, timeout=120)
            assert check.returncode == 0, check.stdout + check.stderr
            outcome = json.loads(check.stdout.strip().splitlines()[-1])
            stages = outcome.get("stages") or []
            assert stages and stages[0]["frames"] >= 200, outcome
            print("kv_replay:", check.stdout.strip())
    finally:
        server.close()


if __name__ == "__main__":
    kvweb.run(main)
