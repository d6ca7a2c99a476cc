"""The page served by the score board: the board and the page link each other; an entry's Watch
link plays that entry in the page's theatre, from the moment `at` names, with the entry named and
linked; a flight the page holds is submitted to the board from the page under a name, and ranked
there; a flight left with F6 is sent only after the page has said what the board will rank.
Skipped while kv_board does not serve the page (no --web)."""
import html
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request
import uuid

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kvweb  # noqa: E402

REPLAYS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tests", "replays")


def get(url, accept="application/json"):
    with urllib.request.urlopen(urllib.request.Request(url, headers={"Accept": accept}), timeout=60) as r:
        return r.status, r.read()


def submit(origin, name, path):
    boundary = uuid.uuid4().hex
    with open(path, "rb") as f:
        replay = f.read()
    body = (("--%s\r\nContent-Disposition: form-data; name=\"name\"\r\n\r\n%s\r\n" % (boundary, name)).encode()
            + ("--%s\r\nContent-Disposition: form-data; name=\"replay\"; filename=\"replay_w.kvr\"\r\n"
               "Content-Type: application/octet-stream\r\n\r\n" % boundary).encode()
            + replay + ("\r\n--%s--\r\n" % boundary).encode())
    request = urllib.request.Request(origin + "/api/replays", data=body, method="POST", headers={
        "Content-Type": "multipart/form-data; boundary=" + boundary, "Accept": "application/json"})
    with urllib.request.urlopen(request, timeout=120) as r:
        return json.load(r)


def name_it(b, name):
    """Types `name` into the board's name field, as a player does (the field tells the page)."""
    b.evaluate("(f => { f.value = %s; f.dispatchEvent(new Event('input')); })(document.getElementById('name'))"
               % json.dumps(name))


def flight_mark(data):
    """The page's mark of a recording: its length and FNV-1a hash."""
    h = 2166136261
    for v in data:
        h = ((h ^ v) * 16777619) & 0xFFFFFFFF
    return "%d:%x" % (len(data), h)


def main():
    web = kvweb.web_folder()
    kv_board = os.environ.get("KV_BOARD") or (sys.argv[2] if len(sys.argv) > 2 else "")
    if not os.access(kv_board, os.X_OK):
        raise kvweb.Skip("no kv_board given")
    usage = subprocess.run([kv_board, "--help"], capture_output=True, text=True).stdout
    if "--web" not in usage:
        raise kvweb.Skip("kv_board does not serve the page (/play/) yet")
    data = tempfile.mkdtemp(prefix="kv-board-")
    log = open(os.path.join(data, "server.log"), "w+")
    board = subprocess.Popen([kv_board, "serve", "--listen", "127.0.0.1:0", "--db",
                              "sqlite:" + os.path.join(data, "board.db"), "--data", data, "--web", web,
                              "--workers", "1"], stdout=log, stderr=subprocess.STDOUT)
    try:
        deadline = time.time() + 30
        origin = None
        while True:
            with open(log.name) as f:
                found = re.search(r"http://127\.0\.0\.1:[0-9]+", f.read())
            if found:
                origin = found.group(0)
                try:
                    if get(origin + "/api/health")[0] == 200:
                        break
                except OSError:
                    pass
            assert board.poll() is None and time.time() < deadline, "kv_board did not start"
            time.sleep(0.1)
        entry = submit(origin, "watched", os.path.join(REPLAYS, "normal_run.kvr"))
        page = get(origin + "/replays/%d" % entry["id"], "text/html")[1].decode()
        links = [html.unescape(h) for h in re.findall(r'href="([^"]*/play/\?replay=[^"]*)"', page)]
        assert links, "no Watch link on the replay's page"
        assert links[0].endswith("/api/replays/%d/file" % entry["id"]), links

        # The board links the page, and the page the board.
        assert 'href="/play/"' in page, "the board does not link the page"

        with kvweb.Browser() as b:
            # Watched from a moment: the entry named, its page linked, the play from there.
            b.open(origin + links[0] + "&at=2:100")
            kvweb.wait_screen(b, 4, 60)
            # The flights' pictures are read before its first picture (seconds on a busy machine).
            b.wait_for("KvEngine.presented() > 0", 30, "the entry's first picture")
            moment = b.wait_for("(m => m && m[0] === 2 && m)(KvEngine.moment())", 30, "the play at stage 2")
            assert moment[1] >= 100, moment
            assert b.moving(), "the entry does not play"
            assert b.messages() == [], b.messages()
            told = b.wait_for("(w => !w.hidden && w.innerText.includes('watched') && w.innerText)"
                              "(document.getElementById('watching'))", 10, "the entry named")
            assert str(entry["id"]) in told, told
            assert b.evaluate("document.querySelector('#watching a').getAttribute('href')") == "/replays/%d" % entry["id"]
            b.screenshot(os.path.join(kvweb.artifacts(), "board_watch.png"))
            # The page knows the board that serves it.
            b.wait_for("!document.getElementById('submit').hidden", 10, "the board's form")
            assert b.evaluate("!document.getElementById('board-link').hidden")

            # A flight the page keeps, sent from the page: only under a name, and the note of
            # its sending gone with the answer.
            with open(os.path.join(REPLAYS, "graze_restore_stage2.kvr"), "rb") as f:
                kept = f.read()
            kvweb.put_file(b, "replay_w.kvr", kept)
            b.open(origin + "/play/")
            kvweb.wait_screen(b, 1, 60)
            b.wait_for("!document.getElementById('download').disabled", 10, "the flight kept")
            time.sleep(0.3)
            assert b.evaluate("document.getElementById('send').disabled"), "Submit offered without a name"
            name_it(b, "   ")
            assert b.evaluate("document.getElementById('send').disabled"), "Submit offered with a blank name"

            # Marked as left with F6 (as the page marks a flight left before its end): the first
            # Submit says what the board will rank, and sends nothing; the second sends it.
            b.evaluate("localStorage.setItem('korvanth.leftFlight', %s)" % json.dumps(flight_mark(kept)))
            name_it(b, "from the page")
            b.wait_for("!document.getElementById('send').disabled", 10, "the flight offered to the board")
            b.click("#send")
            said = b.wait_for("KvPage.messages().find(m => m.includes('left with F6'))", 60, "what will be ranked")
            assert "stage 2" in said and "points" in said, said
            assert "as that" in b.evaluate("document.getElementById('send').textContent")
            listed = json.loads(get(origin + "/api/boards/normal/stage2")[1])
            assert not any(e["name"] == "from the page" for e in listed["entries"]), "sent before the player agreed"
            b.wait_for("!document.getElementById('send').disabled", 10, "Submit offered again")
            b.click("#send")
            b.wait_for("KvPage.messages().some(m => m.includes('On the board'))", 120, "the board's answer")
            assert not any(m.startswith("Sending") for m in b.messages()), b.messages()

            # The name's key, given with its first entry, is kept in the page's IndexedDB: after a
            # reload the next flight under the name goes with it and is taken.
            key = b.wait_for("KvPage.boardKeyFor('from the page')", 10, "the player key kept")
            assert key.startswith("kvk-"), key
            with open(os.path.join(REPLAYS, "practice2_normal.kvr"), "rb") as f:
                kvweb.put_file(b, "replay_w.kvr", f.read())
            b.open(origin + "/play/")
            kvweb.wait_screen(b, 1, 60)
            assert b.evaluate("KvPage.boardKeyFor('from the page')") == key
            name_it(b, "from the page")
            b.wait_for("!document.getElementById('send').disabled", 10, "the flight offered to the board")
            b.click("#send")
            b.wait_for("KvPage.messages().some(m => m.includes('On the board'))", 120,
                       "the board taking the second flight (%r)" % b.evaluate("KvPage.messages()"))
        listed = json.loads(get(origin + "/api/boards/normal/stage2")[1])
        # Its best is the second flight's (369,800 against the first one's 211,500).
        assert any(e["name"] == "from the page" and e["final_score"] == 369800
                   for e in listed["entries"]), listed
    finally:
        board.terminate()
        try:
            board.wait(10)
        except subprocess.TimeoutExpired:
            board.kill()
            board.wait()
        log.close()
        shutil.rmtree(data, ignore_errors=True)


if __name__ == "__main__":
    kvweb.run(main)
