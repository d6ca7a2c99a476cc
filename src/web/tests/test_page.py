"""The page around the picture: the canvas at the largest whole-number scale the window holds,
with sharp pixels; Alt+Enter fills the screen (and leaves it) without the game seeing Enter; the
counters are off by default and one switch puts them on the picture, remembered over a reload;
a pad read in the native platform's numbering, and the game taking its buttons; the player's
controls.ini and display.ini brought into the browser; a take-off before the flights' pictures
have come waits for them with a line that says so, and when they cannot be had the game's own
missing-file message is in the page; and the small things: a favicon, Tab through the side's
controls, whole device pixels at 125 % and 150 % display scaling, a hidden page held."""
import json
import os
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kvweb  # noqa: E402


def canvas_size(b):
    return b.evaluate("(r => [r.width, r.height])(document.getElementById('canvas').getBoundingClientRect())")


# A pad the page's Gamepad API answers with: window.__pads, changed by the test; plugged in from
# the start, as the game looks for one when it starts.
FAKE_PADS = """
const button = (pressed, value) => ({ pressed, touched: pressed, value: value ?? (pressed ? 1 : 0) });
window.__pad = (mapping, axes, pressed, values = {}) => ({
  connected: true, mapping, axes, id: 'test pad', index: 0, timestamp: performance.now(),
  buttons: Array.from({ length: 17 }, (_, i) => button(pressed.includes(i), values[i])),
});
window.__pads = [__pad('standard', [0, 0], [])];
Object.defineProperty(Navigator.prototype, 'getGamepads', { value: () => window.__pads });
"""

# (mapping, axes, pressed buttons, analogue values) -> (x, y, buttons) as the native platform reads
# the same pad: A B X Start Back Guide Y LB RB LS RS are buttons 1..11, the triggers past halfway
# 12 and 13, the d-pad wins over the stick; another layout gives its own buttons in order and is
# told apart (`standard: false`), so that the engine leaves controls.ini's pad buttons off it.
PADS = [
    (("standard", [0, 0], [], {}), (32768, 32768, 0)),
    (("standard", [-1, 1], [], {}), (0, 65535, 0)),
    (("standard", [0.5, -0.5], [0, 1, 2, 9, 8, 16, 3, 4, 5, 10, 11], {}), (49152, 16384, 0x7FF)),
    (("standard", [1, 0], [14, 12], {}), (0, 0, 0)),
    (("standard", [0, 0], [], {6: 0.49, 7: 0.5}), (32768, 32768, 1 << 12)),
    (("standard", [0, 0], [], {6: 0.9}), (32768, 32768, 1 << 11)),
    (("", [0.25, 0], [0, 5, 16], {}), (40960, 32768, (1 << 0) | (1 << 5) | (1 << 16))),
    (("xinput", [0, -1], [1], {}), (32768, 0, 1 << 1)),
]


def pads(server):
    with kvweb.Browser() as b:
        b.add_script(FAKE_PADS)
        b.open(server.origin + "/index.html")
        kvweb.wait_screen(b, 1, 60)
        # Each pad is read and put back to a pad at rest in one task, so that the running title
        # never sees it: a frame falling between two reads would move its cursor, confirm an entry
        # or quit on Guide.
        read_as = ("(() => { window.__pads = %s;"
                   " try { return KvPage.padRead(); }"
                   " finally { window.__pads = [__pad('standard', [0, 0], [])]; } })()")
        assert b.evaluate(read_as % "[]") is None
        for (mapping, axes, pressed, values), (x, y, buttons) in PADS:
            got = b.evaluate(read_as % ("[__pad(%s, %s, %s, %s)]"
                                        % (json.dumps(mapping), axes, pressed, json.dumps(values))))
            wanted = {"x": x, "y": y, "buttons": buttons, "standard": mapping == "standard"}
            assert got == wanted, (mapping, axes, pressed, values, got)
        # The game takes the pad: button 1 (A) confirms the title's entry, as Z does. A is held
        # until the game has drawn three pictures with it down, 5 s at most (a loaded machine can
        # hold the page's frames up past any fixed time), then let go.
        for _ in range(4):
            b.evaluate("new Promise(done => {"
                       " window.__pads = [__pad('standard', [0, 0], [0])];"
                       " const from = KvEngine.presented();"
                       " const until = performance.now() + 5000;"
                       " const check = () => KvEngine.presented() >= from + 3 ||"
                       "  performance.now() > until"
                       "  ? (window.__pads = [__pad('standard', [0, 0], [])], done(true))"
                       "  : setTimeout(check, 10);"
                       " check(); })")
            deadline = time.time() + 3
            while time.time() < deadline and kvweb.screen(b) != 5:
                time.sleep(0.1)
            if kvweb.screen(b) == 5:
                break
        assert kvweb.screen(b) == 5, "the pad's A did not start from the title (screen %r)" % (
            kvweb.screen(b),)


def read(b, name):
    value = b.evaluate("(f => f ? Array.from(f) : null)(KvEngine.readFile(%r))" % name)
    return None if value is None else bytes(value)


def settings_files(server):
    """The player's controls.ini and display.ini brought by the picker or a drop are kept, the very
    bytes, and apply from the next load; other names and an oversized file are refused, and a
    file of the same name the game keeps is not touched by a refusal."""
    folder = tempfile.mkdtemp(prefix="kv-settings-")
    files = {
        "display.ini": b"music_volume = 35\neffects_volume = 60\n",
        "controls.ini": b"# mine\nshot = KeyM\n",
        "notes.txt": b"music_volume = 0\n",
        "display.ini.bak": b"music_volume = 0\n",
    }
    for name, body in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(body)
    large = os.path.join(folder, "big", "controls.ini")
    os.mkdir(os.path.dirname(large))
    with open(large, "wb") as f:
        f.write(b"#" * (64 * 1024 + 1))
    with kvweb.Browser() as b:
        b.open(server.origin + "/index.html")
        kvweb.wait_screen(b, 1, 60)
        assert b.evaluate("KvPage.soundVolumesInForce()") == {"music": 100, "effects": 100}
        for name, way in (("display.ini", "picker"), ("controls.ini", "drop"), ("notes.txt", "drop"),
                          ("display.ini.bak", "picker"), (large, "picker")):
            path = name if os.path.isabs(name) else os.path.join(folder, name)
            before = len(b.messages())
            if way == "picker":
                b.set_file("#settings", path)
            else:
                b.drop_file(path)
            b.wait_for("KvPage.messages().length > %d" % before, 10, "a message for %s by %s" % (name, way))
            told = b.messages()[-1]
            if name in ("display.ini", "controls.ini"):
                assert "next load" in told, told
                assert read(b, name) == files[name], (name, read(b, name))
            else:
                assert "not opened" in told or "larger than" in told, told
        assert read(b, "controls.ini") == files["controls.ini"], "the refused file replaced the kept one"
        assert b.evaluate("KvEngine.screen()") == 1, "a settings file reached the game as a replay"
        b.wait_for("KvPage.storageSettled()", 20, "the files kept")
        b.page.call("Page.reload")
        kvweb.wait_screen(b, 1, 60)
        assert read(b, "display.ini") == files["display.ini"]
        assert read(b, "controls.ini") == files["controls.ini"]
        assert b.evaluate("KvPage.soundVolumesInForce()") == {"music": 35, "effects": 60}


LOADING = "KvPage.messages().some(m => m.startsWith('Loading the pictures'))"
MISSING_PICTURE = ("KV\n画像ファイルが見つかりません。次に示すファイルがその場所にあるか確認して下さい。"
                   "\n\nFile not found\n")


def later_pictures(web):
    # Held back by the server until the flight is waiting for them.
    later_pack = "/" + kvweb.built(web, "kv-data.later.bin.gz")
    with open(web + later_pack, "rb") as f:
        packed = f.read()
    gate = threading.Event()

    def held():
        gate.wait(60)
        return packed

    server = kvweb.StaticServer(web, {later_pack: held})
    try:
        with kvweb.Browser() as b:
            b.open(server.origin + "/index.html")
            kvweb.wait_screen(b, 1, 60)
            kvweb.take_off(b, record=False)
            b.wait_for(LOADING, 10, "the wait for the pictures told")
            b.screenshot(os.path.join(kvweb.artifacts(), "waiting_for_pictures.png"))
            assert b.still(1.0), "the game did not wait for its pictures"
            # Esc gives the wait up: the launch pad again, the line gone; a take-off waits again.
            kvweb.press_until(b, "Escape", 5)
            b.wait_for("!" + LOADING, 5, "the line of the given-up wait gone")
            assert b.canvas_ink() > 0.02, "the launch pad is not on the canvas"
            kvweb.press_until(b, ["Enter", "KeyZ"], 4)
            b.wait_for(LOADING, 10, "the wait for the pictures told again")
            gate.set()
            b.wait_for("!" + LOADING, 30, "the line of the wait gone")
            assert kvweb.screen(b) == 4 and b.moving(5), "the flight does not run after the wait"
            assert b.messages() == [], b.messages()
    finally:
        gate.set()
        server.close()

    # Not to be had: the game's message when the flight needs them, the last picture kept.
    server = kvweb.StaticServer(web, {later_pack: None, "/" + kvweb.built(web, "kv-data.later.bin"): None})
    try:
        with kvweb.Browser() as b:
            b.open(server.origin + "/index.html")
            kvweb.wait_screen(b, 1, 60)
            assert b.messages() == [], b.messages()
            kvweb.choose_on_title(b, 0, 5)
            for _ in range(4):
                b.tap("Enter")
                if b.evaluate("KvPage.asks() & KvPage.kAsk.skip"):
                    break
            b.tap("KeyZ")
            b.wait_for("KvPage.messages().length", 20, "the missing pictures told")
            time.sleep(0.5)
            assert b.messages() == [MISSING_PICTURE], b.messages()
            assert b.canvas_ink() > 0.02, "the canvas went blank"
            # The game then ends as a quit does: the end screen over the last picture.
            kvweb.wait_screen(b, 255, 10)
            assert b.evaluate("!document.getElementById('ended').hidden"), "no end screen"
    finally:
        server.close()


# Before the page's scripts: the page's visibility as the test sets it (a headless browser's tab
# is never hidden by itself).
VISIBILITY = """
window.__visibility = 'visible';
Object.defineProperty(Document.prototype, 'visibilityState', { configurable: true, get: () => window.__visibility });
Object.defineProperty(Document.prototype, 'hidden', { configurable: true, get: () => window.__visibility === 'hidden' });
window.__show = (v) => { window.__visibility = v; document.dispatchEvent(new Event('visibilitychange')); };
"""


def small_faults(server):
    """A favicon; Tab from the picture reaches the side's controls, the game never seeing it; at
    125 % and 150 % display scaling a game pixel is a whole number of device pixels; a hidden
    page holds the game, and on its return it stays held until a key, which the game never sees."""
    with kvweb.Browser() as b:
        b.add_script(VISIBILITY)
        b.open(server.origin + "/index.html")
        kvweb.wait_screen(b, 1, 60)
        assert b.evaluate("(async () => { const i = new Image();"
                          " i.src = document.querySelector('link[rel=icon]').href;"
                          " await i.decode(); return i.naturalWidth > 0; })()") is True, "no favicon"

        b.evaluate("document.getElementById('canvas').focus()")
        reached = []
        for _ in range(10):
            b.key_down("Tab")
            b.key_up("Tab")
            reached.append(b.evaluate("document.activeElement.id || document.activeElement.tagName"))
        for control in ("fullscreen", "counters", "open", "settings"):
            assert control in reached, "Tab does not reach #%s: %s" % (control, reached)
        assert kvweb.screen(b) == 1
        b.evaluate("document.getElementById('canvas').focus()")

        for ratio, width, height, pixels in ((1.25, 1280, 800, 1), (1.5, 1600, 900, 2), (1.25, 2000, 1200, 3),
                                             (1, 500, 400, None)):
            b.page.call("Emulation.setDeviceMetricsOverride", width=width, height=height,
                        deviceScaleFactor=ratio, mobile=False)
            deadline = time.time() + 10
            while True:
                r = b.evaluate("(r => [r.x, r.y, r.width, r.height])"
                               "(document.getElementById('canvas').getBoundingClientRect())")
                device = [v * ratio for v in r]
                if pixels is None:
                    # Smaller than the picture: the whole picture, as large as fits.
                    good = r[2] <= width and r[3] <= height and (r[2] >= width - 40 or r[3] >= height - 40)
                else:
                    good = abs(device[2] - 640 * pixels) < 0.05 and abs(device[3] - 480 * pixels) < 0.05 and all(
                        abs(v - round(v)) < 0.05 for v in device[:2])
                if good:
                    break
                assert time.time() < deadline, (ratio, width, height, r)
                time.sleep(0.05)
        b.page.call("Emulation.clearDeviceMetricsOverride")

        assert b.moving(), "the title does not run"
        b.evaluate("__show('hidden')")
        time.sleep(0.3)
        assert b.still(1.0), "a hidden page's game runs on"
        b.evaluate("__show('visible')")
        time.sleep(0.3)
        assert b.evaluate("!document.getElementById('held').hidden"), "the hold is not told"
        assert b.still(1.0), "the game ran on when the page came back"
        b.key_down("KeyZ")  # would choose the title's entry, were it the game's
        b.key_up("KeyZ")
        assert b.moving(), "a key did not end the hold"
        time.sleep(0.5)
        assert kvweb.screen(b) == 1, "the key that ended the hold reached the game"


def main():
    web = kvweb.web_folder()
    later_pictures(web)
    server = kvweb.StaticServer(web)
    try:
        small_faults(server)
        settings_files(server)
        pads(server)
        with kvweb.Browser() as b:
            b.open(server.origin + "/index.html")
            kvweb.wait_screen(b, 1, 60)
            assert b.evaluate("getComputedStyle(document.getElementById('canvas')).imageRendering") == "pixelated"
            # The side panel takes 285 pixels beside the picture.
            for width, height, scale in ((1000, 600, 1), (1600, 1000, 2), (1540, 1000, 1), (2300, 1500, 3)):
                b.page.call("Emulation.setDeviceMetricsOverride", width=width, height=height,
                            deviceScaleFactor=1, mobile=False)
                # The page lays the picture out again on its next frame, later on a busy machine.
                want = [640 * scale, 480 * scale]
                deadline = time.time() + 10
                while canvas_size(b) != want and time.time() < deadline:
                    time.sleep(0.05)
                assert canvas_size(b) == want, (width, height, canvas_size(b))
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
