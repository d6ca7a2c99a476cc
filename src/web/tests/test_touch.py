"""The page on a phone (touch, 412 x 915 upright and 915 x 412 lying): the whole picture in view
and as large as the screen allows; a game started and flown by touch events alone (the d-pad and
Z in the menus, Enter and Z on the launch pad, a drag that takes the ship as far as the finger
goes, auto-fire, Title), whose recording kv_replay verifies and the page marks as left; the
theatre's keys by touch; F12 and QUIT end on the end screen, and a tap or a key there plays
again, with the settings kept."""
import json
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kvweb  # noqa: E402

REPLAYS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tests", "replays")
REPLAY_BYTES = 2 + 16 + 65536 * 6 + 24 + 4
UPRIGHT, LYING = (412, 915), (915, 412)


def phone(b, size):
    b.page.call("Emulation.setDeviceMetricsOverride", width=size[0], height=size[1], deviceScaleFactor=2.625,
                mobile=True, screenWidth=size[0], screenHeight=size[1])
    b.page.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)


def picture(b):
    return b.evaluate("(r => ({x: r.x, y: r.y, w: r.width, h: r.height, vw: innerWidth, vh: innerHeight}))"
                      "(document.getElementById('canvas').getBoundingClientRect())")


def whole_in_view(b, size):
    """The picture lies whole in the screen, 4:3, filling its width (upright) or height (lying)."""
    deadline = time.time() + 10
    while True:
        p = picture(b)
        inside = p["x"] >= 0 and p["y"] >= 0 and p["x"] + p["w"] <= p["vw"] + 0.5 and p["y"] + p["h"] <= p["vh"] + 0.5
        large = p["w"] >= 0.95 * p["vw"] if size[1] > size[0] else p["h"] >= 0.95 * p["vh"]
        if inside and large and abs(p["w"] * 3 - p["h"] * 4) < 2 and p["vw"] == size[0]:
            return p
        assert time.time() < deadline, "the picture is not whole in view at %s: %s" % (size, p)
        time.sleep(0.1)


def centre(b, selector):
    return b.evaluate("(r => r.width ? [r.x + r.width / 2, r.y + r.height / 2] : null)"
                      "(document.querySelector(%s).getBoundingClientRect())" % json.dumps(selector))


def touch(b, kind, points):
    b.page.call("Input.dispatchTouchEvent", type=kind,
                touchPoints=[{"x": x, "y": y, "id": i} for i, (x, y) in points])


def tap(b, selector, after=0.25):
    """A finger's tap on a control, which must be shown."""
    xy = b.wait_for("(r => r.width > 0 && [r.x + r.width / 2, r.y + r.height / 2])"
                    "(document.querySelector(%s).getBoundingClientRect())" % json.dumps(selector), 10,
                    "%s shown" % selector)
    touch(b, "touchStart", [(0, xy)])
    time.sleep(0.05)
    touch(b, "touchEnd", [])
    time.sleep(after)


def tap_until(b, selector, number, tries=5):
    for _ in range(tries):
        tap(b, selector, 0.4)
        try:
            kvweb.wait_screen(b, number, 3)
            return
        except AssertionError:
            pass
    kvweb.wait_screen(b, number, 3)


def drag(b, start, moves, seconds):
    """One finger down at `start`, moved by each (dx, dy) in turn over `seconds`, held still for
    half a second (the ship catches up), then lifted."""
    x, y = start
    touch(b, "touchStart", [(1, (x, y))])
    for dx, dy in moves:
        steps = 10
        for _ in range(steps):
            x += dx / steps
            y += dy / steps
            touch(b, "touchMove", [(1, (x, y))])
            time.sleep(seconds / len(moves) / steps)
    time.sleep(0.6)
    touch(b, "touchEnd", [])


def ship(b):
    return b.evaluate("KvEngine.ship()")


def fly(b, kv_replay):
    kvweb.wait_screen(b, 1, 60)
    assert b.evaluate("KvPage.touchLayout") is True, "no touch controls on a phone"
    assert centre(b, "#touch .dpad") is not None, "no d-pad on the title"
    # The title's first entry by Z: the launch pad.
    time.sleep(0.5)
    tap_until(b, "#touch button[data-code=KeyZ]", 5)
    # Record: the replay mode one step right, as its picture shows; then take off and skip.
    time.sleep(0.3)
    off = b.region_hash(*kvweb.REPLAY_MODE)
    for _ in range(4):
        if b.region_hash(*kvweb.REPLAY_MODE) != off:
            break
        tap(b, "#touch button[data-code=ArrowRight]", 0.4)
    assert b.region_hash(*kvweb.REPLAY_MODE) != off, "the replay mode did not change by touch"
    for _ in range(5):
        tap(b, "#touch button[data-code=Enter]", 0.4)
        if b.evaluate("KvPage.asks() & KvPage.kAsk.skip"):
            break
    tap_until(b, "#touch button[data-code=KeyZ]", 4)
    b.wait_for("KvPage.asks() & KvPage.kAsk.flight", 20, "the flight")
    assert centre(b, "#touch .dpad") is None, "the d-pad stays in flight"

    # Auto-fire on, then drags: the ship goes as far as the finger goes over the picture.
    tap(b, "#autofire")
    assert b.evaluate("document.getElementById('autofire').getAttribute('aria-pressed')") == "true"
    time.sleep(1.5)  # the ship is placed and free to move
    scale = 640 / picture(b)["w"]
    below = (200, picture(b)["y"] + picture(b)["h"] + 150)  # under the picture: the finger hides nothing
    for dx, dy in ((-60, 0), (40, -50), (30, 40)):
        before = ship(b)
        drag(b, below, [(dx, dy)], 0.8)
        after = ship(b)
        for axis, d in (("x", dx), ("y", dy)):
            want = before[axis] + d * scale
            assert abs(after[axis] - want) <= 5, "a drag of %s took the ship from %s to %s" % ((dx, dy), before, after)
    b.screenshot(os.path.join(kvweb.artifacts(), "touch_flight.png"))
    assert "KeyZ" in b.evaluate("KvPage.touchKeysHeld()"), "auto-fire holds no shot"

    # Title (F6): back to the title with nothing held, the flight recorded and marked as left.
    tap_until(b, "#touch button[data-code=F6]", 1)
    time.sleep(0.5)
    assert b.evaluate("KvPage.touchKeysHeld()") == [], "keys held into the title"
    assert kvweb.screen(b) == 1, "a key held over the flight's end chose on the title"
    b.wait_for("(f => f && f.length === %d)(KvEngine.readFile('replay_w.kvr'))" % REPLAY_BYTES, 20, "the recording")
    data = bytes(b.evaluate("Array.from(KvEngine.readFile('replay_w.kvr'))"))
    assert b.evaluate("KvPage.flightWasLeft(KvEngine.readFile('replay_w.kvr'))") is True
    inputs = data[18:18 + 65536]  # the first stage's frames
    assert any(v & 0x10 for v in inputs), "no wide shot recorded"
    for bit, way in ((1, "up"), (2, "down"), (4, "left"), (8, "right")):
        assert any(v & bit for v in inputs), "no move %s recorded" % way
    with tempfile.NamedTemporaryFile(suffix=".kvr", delete=False) as f:
        f.write(data)
    try:
        check = subprocess.run([kv_replay, "--json", f.name], capture_output=True, text=True, timeout=120)
    finally:
        os.unlink(f.name)
    assert check.returncode == 0, check.stdout + check.stderr
    outcome = json.loads(check.stdout.strip().splitlines()[-1])
    assert outcome["stages"] and outcome["stages"][0]["frames"] >= 100, outcome
    print("kv_replay:", check.stdout.strip())


def ending(b):
    """F12 on the title and QUIT chosen by touch: the end screen, then the game again."""
    kvweb.wait_screen(b, 1, 30)
    b.tap("F12")
    kvweb.wait_screen(b, 255, 10)
    b.wait_for("!document.getElementById('ended').hidden", 5, "the end screen")
    text = b.evaluate("document.getElementById('ended').innerText")
    assert "KORVANTH has ended" in text and "saved" in text, text
    assert b.evaluate("KvEngine.readFile('config.dat') && KvEngine.readFile('config.dat').length") == 6
    assert b.evaluate("KvPage.storageSettled()") is True
    b.screenshot(os.path.join(kvweb.artifacts(), "touch_ended.png"))
    assert b.still(1.0), "the picture moves after the end"
    tap(b, "#ended", 0.2)
    kvweb.wait_screen(b, 1, 30)
    b.wait_for("document.getElementById('ended').hidden", 5, "the end screen gone")
    assert b.moving(), "the title does not run again"

    # QUIT by the d-pad and Z; a key on the end screen plays again and never reaches the game.
    time.sleep(0.5)
    for _ in range(6):
        if kvweb.title_cursor(b) == 3:
            break
        tap(b, "#touch button[data-code=ArrowDown]")
    assert kvweb.title_cursor(b) == 3
    tap_until(b, "#touch button[data-code=KeyZ]", 255)
    b.wait_for("!document.getElementById('ended').hidden", 5, "the end screen")
    b.key_down("KeyZ")
    b.key_up("KeyZ")
    kvweb.wait_screen(b, 1, 30)
    time.sleep(1)
    assert kvweb.screen(b) == 1, "the key that played again reached the game"


def theatre(b, origin):
    """The theatre's keys over the picture, by touch: Pause holds the picture, again goes on."""
    b.open(origin + "/index.html?replay=/test/replay_w.kvr")
    kvweb.wait_screen(b, 4, 60)
    b.wait_for("KvPage.asks() & KvPage.kAsk.watching", 20, "the theatre")
    assert b.moving(), "the replay does not play"
    tap(b, "#touch-theatre button[data-code=Escape]", 0.5)
    assert b.still(1.0), "Pause by touch did not hold the replay"
    tap(b, "#touch-theatre button[data-code=Escape]", 0.3)
    assert b.moving(), "Pause again by touch did not go on"


def main():
    web = kvweb.web_folder()
    kv_replay = os.environ.get("KV_REPLAY") or (sys.argv[2] if len(sys.argv) > 2 else "")
    if not os.access(kv_replay, os.X_OK):
        raise kvweb.Skip("no kv_replay given")
    with open(os.path.join(REPLAYS, "normal_run.kvr"), "rb") as f:
        golden = f.read()
    server = kvweb.StaticServer(web, {"/test/replay_w.kvr": golden})
    try:
        with kvweb.Browser() as b:
            phone(b, UPRIGHT)
            b.open(server.origin + "/index.html")
            kvweb.wait_screen(b, 1, 60)
            whole_in_view(b, UPRIGHT)
            phone(b, LYING)
            whole_in_view(b, LYING)
            b.screenshot(os.path.join(kvweb.artifacts(), "touch_lying.png"))
            phone(b, UPRIGHT)
            whole_in_view(b, UPRIGHT)
            b.screenshot(os.path.join(kvweb.artifacts(), "touch_upright.png"))
            fly(b, kv_replay)
            ending(b)
            theatre(b, server.origin)
    finally:
        server.close()


if __name__ == "__main__":
    kvweb.run(main)
