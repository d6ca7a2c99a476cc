"""The page around the picture: the canvas at the largest whole-number scale the window holds,
with sharp pixels; Alt+Enter fills the screen (and leaves it) without the game seeing Enter; the
counters are off by default and one switch puts them on the picture, remembered over a reload."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kvweb  # noqa: E402


def canvas_size(b):
    return b.evaluate("(r => [r.width, r.height])(document.getElementById('canvas').getBoundingClientRect())")


def main():
    server = kvweb.StaticServer(kvweb.web_folder())
    try:
        with kvweb.Browser() as b:
            b.open(server.origin + "/index.html")
            kvweb.wait_screen(b, 1, 60)
            assert b.evaluate("getComputedStyle(document.getElementById('canvas')).imageRendering") == "pixelated"
            # The side panel takes 285 pixels beside the picture.
            for width, height, scale in ((1000, 600, 1), (1600, 1000, 2), (1540, 1000, 1), (2300, 1500, 3)):
                b.page.call("Emulation.setDeviceMetricsOverride", width=width, height=height,
                            deviceScaleFactor=1, mobile=False)
                time.sleep(0.2)
                assert canvas_size(b) == [640 * scale, 480 * scale], (width, height, canvas_size(b))
            b.page.call("Emulation.clearDeviceMetricsOverride")

            # Alt+Enter: full screen, and the game never sees the Enter (the title would start a
            # flight on Enter only on the launch pad, so the launch pad is where it would show).
            kvweb.choose_on_title(b, 0, 5)
            b.page.call("Input.dispatchKeyEvent", type="keyDown", code="Enter", key="Enter",
                        windowsVirtualKeyCode=13, modifiers=1)
            time.sleep(0.2)
            b.page.call("Input.dispatchKeyEvent", type="keyUp", code="Enter", key="Enter",
                        windowsVirtualKeyCode=13, modifiers=1)
            b.wait_for("document.fullscreenElement && document.fullscreenElement.id === 'screen'", 5, "full screen")
            time.sleep(0.5)
            assert kvweb.screen(b) == 5, "Alt+Enter reached the game"
            w, h = canvas_size(b)
            assert w % 640 == 0 and h == w * 3 // 4, (w, h)

            # The counters: hidden by default, shown by the switch (the launch pad's HUD shows them).
            assert b.evaluate("document.getElementById('counters').checked") is False
            b.evaluate("document.exitFullscreen()")
            time.sleep(0.5)
            before = b.canvas_hash()
            time.sleep(0.3)
            assert b.canvas_hash() == before, "the launch pad's menu is not still"
            b.click("#counters")
            time.sleep(0.3)
            assert b.canvas_hash() != before, "the counters switch changed nothing on the picture"
            b.screenshot(os.path.join(kvweb.artifacts(), "counters_shown.png"))
            b.page.call("Page.reload")
            kvweb.wait_screen(b, 1, 60)
            assert b.evaluate("document.getElementById('counters').checked") is True
    finally:
        server.close()


if __name__ == "__main__":
    kvweb.run(main)
