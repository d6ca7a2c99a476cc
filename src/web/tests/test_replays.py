"""Replays opened in the page: by address, by the file picker and by a drop. A golden replay plays
in the theatre and answers the page's theatre buttons; a damaged one, from any of the three ways,
gets the game's own message beside a picture that is not blank; an address on another site is
refused with a message and nothing is fetched from it."""
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kvweb  # noqa: E402

REPLAYS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tests", "replays")


def main():
    web = kvweb.web_folder()
    with open(os.path.join(REPLAYS, "normal_run.kvr"), "rb") as f:
        golden = f.read()
    # Each a different fault: empty, cut short, and a whole file with its bounds overwritten.
    damaged = {
        "empty.kvr": b"",
        "short.kvr": golden[:1000],
        "bounds.kvr": b"\xff\xff\xff\xff" + golden[4:],
    }
    extra = {"/test/replay_w.kvr": golden}
    extra.update({"/test/" + name: body for name, body in damaged.items()})
    folder = tempfile.mkdtemp(prefix="kv-replays-")
    for name, body in damaged.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(body)
    server = kvweb.StaticServer(web, extra)
    shots = kvweb.artifacts()
    try:
        with kvweb.Browser() as b:
            # A golden replay by address: the theatre plays it, and the page's buttons reach it.
            b.open(server.origin + "/index.html?replay=/test/replay_w.kvr")
            kvweb.wait_screen(b, 4, 60)
            # The theatre waits for the flights' pictures first: seconds on a busy machine.
            assert b.moving(15), "the replay does not move"
            assert b.canvas_ink() > 0.01, "the theatre's picture is blank"
            assert b.messages() == [], b.messages()
            b.screenshot(os.path.join(shots, "replay_by_address.png"))
            b.evaluate("KvEngine.__keys = []; (k => { KvEngine.key = (c, d) => { KvEngine.__keys.push([c, d]); k(c, d); }; })(KvEngine.key.bind(KvEngine))")
            b.click('#theatre button[data-code="Escape"]')
            b.wait_for("KvEngine.__keys.length === 2", 5, "the pause key pressed and released")
            assert b.evaluate("KvEngine.__keys") == [["Escape", True], ["Escape", False]]
            # A click is one press, which a frame held up by a loaded machine can miss: then
            # another click does it (two presses in one click would pause and resume at once).
            time.sleep(0.3)
            for _ in range(3):
                if b.still():
                    break
                b.click('#theatre button[data-code="Escape"]')
                time.sleep(0.3)
            assert b.still(), "the pause button did not pause the replay"
            for _ in range(3):
                b.click('#theatre button[data-code="Escape"]')
                if b.moving(2):
                    break
            assert b.moving(), "the pause button did not resume the replay"

            # Damaged, each way in.
            for way in ("address", "picker", "drop"):
                for name in damaged:
                    b.open(server.origin + "/index.html" + ("?replay=/test/" + name if way == "address" else ""))
                    kvweb.wait_screen(b, 1, 60)
                    if way == "picker":
                        b.set_file("#open", os.path.join(folder, name))
                    elif way == "drop":
                        b.drop_file(os.path.join(folder, name))
                    b.wait_for("!!document.querySelector('#messages .message.error')", 20,
                               "the game's message for %s by %s" % (name, way))
                    text = "\n".join(b.messages())
                    # The game's own words for a file that is no replay.
                    assert "not a replay" in text or "damaged replay" in text, text
                    time.sleep(0.3)
                    assert b.canvas_ink() > 0.01, "a blank canvas after %s by %s" % (name, way)
                    if way == "address" and name == "short.kvr":
                        b.screenshot(os.path.join(shots, "replay_damaged.png"))

            # Another site's address is refused before anything is asked of it.
            b.open(server.origin + "/index.html?replay=http://localhost:9/replay_w.kvr")
            b.wait_for("!!document.querySelector('#messages .message.error')", 20, "the refusal")
            text = "\n".join(b.messages())
            assert "another site" in text, text
            assert not b.evaluate("performance.getEntriesByType('resource').some(e => e.name.includes(':9/'))")
            kvweb.wait_screen(b, 1, 60)
    finally:
        server.close()


if __name__ == "__main__":
    kvweb.run(main)
