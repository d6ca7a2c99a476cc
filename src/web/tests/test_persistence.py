"""The game's files in the browser's storage: settings changed on the options screen and a
high-score table survive a reload, byte for byte, and the game reads them before it starts (the
music it was told to leave off stays off, the ranking shows the table). A browser that keeps
nothing (no IndexedDB; a full quota) leaves the game playing and says so once."""
import os
import struct
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kvweb  # noqa: E402

DEFAULTS = [25000, 20000, 15000, 10000, 5000]


def read(b, name):
    value = b.evaluate("(f => f ? Array.from(f) : null)(KvEngine.readFile(%r))" % name)
    return None if value is None else bytes(value)


def to_options(b):
    kvweb.wait_screen(b, 1, 60)
    time.sleep(0.3)
    kvweb.choose_on_title(b, 2, 3)
    time.sleep(0.2)


def kept_and_read(server):
    with kvweb.Browser() as b:
        b.open(server.origin + "/index.html")
        to_options(b)
        kvweb.set_options(b, (2, -1, 0))  # HARD, the music off
        kvweb.press_until(b, "KeyX", 1)
        wanted = struct.pack("<hhh", 2, -1, 0)
        b.wait_for("(f => f && f.length === 6 && f[0] === 2 && f[4] === 0)(KvEngine.readFile('config.dat'))", 20,
                   "config.dat written with HARD and the music off")
        assert read(b, "config.dat") == wanted, read(b, "config.dat")
        b.wait_for("KvPage.storage.writes > 0 && KvPage.storageSettled()", 20, "config.dat kept")
        assert not b.evaluate("KvPage.storageRefused()")

        # The ranking of the HARD table, as the game's defaults draw it.
        kvweb.choose_on_title(b, 1, 2)
        time.sleep(0.3)
        default_ranking = b.canvas_hash()
        kvweb.press_until(b, "KeyX", 1)

        table = [7, 6, 5, 4, 3] * 2 + [987650, 87650, 7650, 650, 50]
        scores = struct.pack("<15i", *table)
        kvweb.put_file(b, "highscore.dat", scores)
        # The player's volumes: the engine reads display.ini and tells the page's sound.
        assert b.evaluate("KvPage.soundVolumesInForce()") == {"music": 100, "effects": 100}
        kvweb.put_file(b, "display.ini", b"music_volume = 30\neffects_volume = 70\n")

        b.page.call("Page.reload")
        kvweb.wait_screen(b, 1, 60)
        assert read(b, "config.dat") == wanted, read(b, "config.dat")
        assert read(b, "highscore.dat") == scores, read(b, "highscore.dat")
        assert b.evaluate("KvPage.soundVolumesInForce()") == {"music": 30, "effects": 70}
        # Read before the game started: the music stays off on the title.
        time.sleep(1.5)
        assert b.evaluate("KvPage.soundState().piece") is None, b.evaluate("KvPage.soundState()")
        kvweb.choose_on_title(b, 1, 2)
        time.sleep(0.3)
        assert b.canvas_hash() != default_ranking, "the ranking does not show the table kept"
        b.screenshot(os.path.join(kvweb.artifacts(), "ranking_after_reload.png"))
        assert b.messages() == [], b.messages()


def refused(server, how):
    with kvweb.Browser() as b:
        if how == "no IndexedDB":
            b.add_script("Object.defineProperty(window, 'indexedDB', {get() {"
                         " throw new DOMException('denied', 'SecurityError'); }});")
        else:
            # A full quota: reading works, every write is refused as Chromium refuses it.
            b.add_script("IDBObjectStore.prototype.put = function () {"
                         " throw new DOMException('The quota has been exceeded.', 'QuotaExceededError'); };")
        b.open(server.origin + "/index.html")
        to_options(b)
        for wanted in ((2, -1, -1), (0, -1, -1)):  # two saves: still one message
            kvweb.set_options(b, wanted)
            kvweb.press_until(b, "KeyX", 1)
            time.sleep(0.5)
            to_options(b)
        kvweb.press_until(b, "KeyX", 1)
        b.wait_for("KvPage.storageRefused()", 20, "the refusal seen (%s)" % how)
        told = [m for m in b.messages() if "keeps nothing" in m]
        assert len(told) == 1, (how, b.messages())
        assert b.canvas_ink() > 0.02, "no title (%s)" % how


def main():
    server = kvweb.StaticServer(kvweb.web_folder())
    try:
        kept_and_read(server)
        refused(server, "no IndexedDB")
        refused(server, "a full quota")
    finally:
        server.close()


if __name__ == "__main__":
    kvweb.run(main)
