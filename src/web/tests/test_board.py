"""The page served by the score board: an entry's Watch link plays that entry in the page's
theatre, and a flight the page holds is submitted to the board from the page and ranked there.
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

        with kvweb.Browser() as b:
            b.open(origin + links[0])
            kvweb.wait_screen(b, 4, 60)
            # The flights' pictures are read before its first picture (seconds on a busy machine).
            b.wait_for("KvEngine.presented() > 0", 30, "the entry's first picture")
            assert b.moving(), "the entry does not play"
            assert b.messages() == [], b.messages()
            b.screenshot(os.path.join(kvweb.artifacts(), "board_watch.png"))
            # The page knows the board that serves it.
            b.wait_for("!document.getElementById('submit').hidden", 10, "the board's form")

            # A flight the page keeps, sent from the page.
            with open(os.path.join(REPLAYS, "graze_restore_stage2.kvr"), "rb") as f:
                kvweb.put_file(b, "replay_w.kvr", f.read())
            b.open(origin + "/play/")
            kvweb.wait_screen(b, 1, 60)
            b.wait_for("!document.getElementById('send').disabled", 10, "the flight offered to the board")
            b.evaluate("document.getElementById('name').value = 'from the page'")
            b.click("#send")
            b.wait_for("KvPage.messages().some(m => m.includes('On the board'))", 120, "the board's answer")
        listed = json.loads(get(origin + "/api/boards/normal/stage2")[1])
        assert any(e["name"] == "from the page" for e in listed["entries"]), listed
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
