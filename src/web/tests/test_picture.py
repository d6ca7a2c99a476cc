"""The picture on the canvas is the game's back buffer, pixel for pixel: on the launch pad's still
menu and in a paused flight (the ship, shots and the HUD over the stars), both by the page's usual
route (a worker paints the canvas, the colours put in place by a small SIMD module) and by its
fallback for browsers without either (the page paints the canvas itself, a word at a time). A
swapped pair of colours, a picture a row or a pixel off, or a lost alpha all show here."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kvweb  # noqa: E402

# Before the page's scripts: no canvas handed to a worker and no WebAssembly module as small as
# the page's colour converter, so that the page takes its fallback.
FALLBACK = """
delete HTMLCanvasElement.prototype.transferControlToOffscreen;
const Compile = WebAssembly.Module;
WebAssembly.Module = function (bytes) {
  if (bytes.byteLength < 1000) throw new WebAssembly.CompileError('no SIMD here');
  return new Compile(bytes);
};
"""

# The canvas's pixels against the back buffer's (blue, green, red, spare): the count of pixels that
# differ, the first of them, and the share of the picture that is not black.
COMPARE = """(() => {
  const c = document.getElementById('canvas');
  const copy = Object.assign(document.createElement('canvas'), { width: 640, height: 480 });
  const g = copy.getContext('2d');
  g.drawImage(c, 0, 0);
  const shown = g.getImageData(0, 0, 640, 480).data;
  const back = KvEngine.picture();
  if (!back || c.width !== 640 || c.height !== 480) return null;
  let differ = 0, first = -1, ink = 0;
  for (let i = 0; i < 640 * 480; ++i) {
    const r = back[4 * i + 2], gr = back[4 * i + 1], b = back[4 * i];
    if (r | gr | b) ++ink;
    if (shown[4 * i] !== r || shown[4 * i + 1] !== gr || shown[4 * i + 2] !== b || shown[4 * i + 3] !== 255) {
      if (first < 0) first = i;
      ++differ;
    }
  }
  return [differ, first, ink / (640 * 480)];
})()"""


def same_picture(b, where):
    """The canvas matches the back buffer once the picture has stood still for a moment (a worker
    paints it a moment after the game drew it)."""
    last = None
    for _ in range(20):
        if b.still(0.4):
            last = b.evaluate(COMPARE)
            if last and last[0] == 0:
                assert last[2] > 0.01, "%s: the picture is black" % where
                return
        time.sleep(0.2)
    raise AssertionError("%s: the canvas is not the game's picture (pixels that differ, the first, ink): %r"
                         % (where, last))


def check(server, route, script=None):
    with kvweb.Browser() as b:
        if script:
            b.add_script(script)
        b.open(server.origin + "/index.html")
        kvweb.wait_screen(b, 1, 60)
        kvweb.choose_on_title(b, 0, 5)
        same_picture(b, route + ", the launch pad")
        kvweb.press_until(b, ["Enter", "KeyZ"], 4)
        for keys in (["KeyZ", "ArrowLeft"], ["KeyZ", "ArrowUp"], ["KeyX", "ArrowRight"]):
            b.hold(keys, 25)
        b.key_down("KeyZ")  # shots in the paused picture
        b.tap("Escape")
        same_picture(b, route + ", a paused flight")
        b.key_up("KeyZ")
        assert kvweb.screen(b) == 4, "the flight did not go on"
        return b.evaluate("typeof document.getElementById('canvas').transferControlToOffscreen")


def main():
    server = kvweb.StaticServer(kvweb.web_folder())
    try:
        assert check(server, "the worker's route") == "function"
        assert check(server, "the fallback", FALLBACK) == "undefined"
    finally:
        server.close()


if __name__ == "__main__":
    kvweb.run(main)
