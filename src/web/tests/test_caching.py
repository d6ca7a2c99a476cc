"""A second visit, the page offline, and a new build, with the page served by kv_board at /play/
through a proxy on the loopback that counts what the server sends and can be stopped:

- every file named by its content is kept a year (immutable); any other (index.html, sw.js) is
  asked again each time and answered 304 while the same. No answer's life is counted in seconds,
  so a visit after a minute is the same as one within it;
- a second visit fetches a few kilobytes, through the service worker and through the browser's
  cache alone;
- with the server stopped, the page starts and flies;
- a new build served after the old one is taken whole (its page, its scripts, its kept files, the
  old ones dropped), fetching only the files it changed.
Skipped without kv_board."""
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kvweb  # noqa: E402

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
A_FEW_KB = 12 * 1024


class Proxy:
    """Forwards each request to the board on a connection of its own and notes the answer's path,
    status, headers and size. Stopped, it listens no more (the browser's connections are refused);
    started again on the same port, the page's origin stays the same."""

    def __init__(self, upstream):
        self.upstream = upstream
        self.port = 0
        self.answers = []
        self.listener = None
        self.lock = threading.Lock()

    def start(self):
        self.listener = socket.socket()
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", self.port))
        self.listener.listen(64)
        self.port = self.listener.getsockname()[1]
        threading.Thread(target=self._accept, args=(self.listener,), daemon=True).start()

    def stop(self):
        self.listener.close()

    def _accept(self, listener):
        while True:
            try:
                conn, _ = listener.accept()
            except OSError:
                return
            threading.Thread(target=self._serve, args=(conn,), daemon=True).start()

    def _serve(self, conn):
        try:
            conn.settimeout(60)
            head = b""
            while b"\r\n\r\n" not in head:
                chunk = conn.recv(65536)
                if not chunk:
                    return
                head += chunk
            head = head.split(b"\r\n\r\n", 1)[0]
            lines = head.split(b"\r\n")
            method, path = lines[0].split(b" ")[:2]
            kept = [l for l in lines[1:] if not l.lower().startswith((b"connection:", b"keep-alive:"))]
            up = socket.create_connection(("127.0.0.1", self.upstream), timeout=60)
            up.sendall(b"\r\n".join([lines[0]] + kept + [b"Connection: close", b"", b""]))
            answer = b""
            while True:
                chunk = up.recv(1 << 20)
                if not chunk:
                    break
                answer += chunk
            up.close()
            conn.sendall(answer)
            top = answer.split(b"\r\n\r\n", 1)[0].decode("latin-1").split("\r\n")
            headers = {k.strip().lower(): v.strip() for k, v in (l.split(":", 1) for l in top[1:] if ":" in l)}
            with self.lock:
                self.answers.append({"method": method.decode(), "path": path.decode(),
                                     "status": int(top[0].split()[1]), "headers": headers, "bytes": len(answer)})
        except OSError:
            pass
        finally:
            conn.close()

    def take(self):
        with self.lock:
            out, self.answers = self.answers, []
        return out


def sent(answers):
    return sum(a["bytes"] for a in answers)


def start_board(kv_board, data, web):
    log = open(os.path.join(data, "server.log"), "w+")
    board = subprocess.Popen([kv_board, "serve", "--listen", "127.0.0.1:0", "--db",
                              "sqlite:" + os.path.join(data, "board.db"), "--data", data, "--web", web,
                              "--workers", "1"], stdout=log, stderr=subprocess.STDOUT)
    deadline = time.time() + 30
    while True:
        with open(log.name) as f:
            found = re.search(r"http://127\.0\.0\.1:([0-9]+)", f.read())
        if found:
            try:
                with urllib.request.urlopen("http://127.0.0.1:%s/api/health" % found.group(1), timeout=10):
                    return board, int(found.group(1))
            except OSError:
                pass
        assert board.poll() is None and time.time() < deadline, "kv_board did not start"
        time.sleep(0.1)


def new_build(old, folder):
    """The build `old` with one script changed, named again by content into `folder`."""
    shutil.copytree(old, folder)
    node = ["node", os.path.join(SOURCE, "build_files.js"), "--plain", folder]
    subprocess.run(node, check=True)
    with open(os.path.join(folder, "page", "ui.js"), "a") as f:
        f.write("\nglobalThis.kvBuildMark = 'new';\n")
    os.remove(os.path.join(folder, "sw.js"))
    subprocess.run(["node", os.path.join(SOURCE, "hash_names.js"), folder], check=True,
                   stdout=subprocess.DEVNULL)
    return kvweb.build_files(folder)


def replace_contents(folder, source):
    for name in os.listdir(folder):
        path = os.path.join(folder, name)
        shutil.rmtree(path) if os.path.isdir(path) else os.remove(path)
    for name in os.listdir(source):
        path = os.path.join(source, name)
        (shutil.copytree if os.path.isdir(path) else shutil.copy2)(path, os.path.join(folder, name))


def kept_build(b):
    return b.evaluate("caches.keys().then(k => k.filter(n => n.startsWith('kv-')).sort().join(' '))")


def main():
    web = kvweb.web_folder()
    kv_board = os.environ.get("KV_BOARD") or (sys.argv[2] if len(sys.argv) > 2 else "")
    if not os.access(kv_board, os.X_OK):
        raise kvweb.Skip("no kv_board given")
    old = kvweb.build_files(web)
    if not old:
        raise kvweb.Skip("the web build does not name its files by content (scripts/web_build.sh)")
    work = tempfile.mkdtemp(prefix="kv-caching-")
    served = os.path.join(work, "web")
    shutil.copytree(web, served)
    board, port = start_board(kv_board, work, served)
    proxy = Proxy(port)
    proxy.start()
    origin = "http://127.0.0.1:%d" % proxy.port
    named = set(old.values())  # each carries its content's hash (the music's had one already)
    try:
        with kvweb.Browser() as b:
            # The first visit: the title, the flights' pictures, then the service worker that
            # keeps the build.
            b.open(origin + "/play/")
            kvweb.wait_screen(b, 1, 60)
            b.wait_for("!!navigator.serviceWorker.controller", 120, "the service worker keeping the build")
            build = b.evaluate("KvBuild")
            assert kept_build(b) == "kv-" + build, kept_build(b)
            first = proxy.take()
            files = [a for a in first if a["path"].startswith("/play/") and a["status"] == 200]
            assert files, first
            for a in files:
                name = a["path"][len("/play/"):].split("?")[0]
                cache = a["headers"].get("cache-control")
                if name in named:
                    assert cache == "public, max-age=31536000, immutable", (name, cache)
                else:
                    assert name in ("", "index.html", "sw.js"), "a file not named by content: " + name
                    assert cache == "no-cache" and a["headers"].get("etag"), (name, a["headers"])

            # The second visit: the page and its worker revalidated (304), nothing else sent.
            for how in ("through the service worker", "through the browser's cache alone"):
                if how.endswith("alone"):
                    b.page.call("Network.enable")
                    b.page.call("Network.setBypassServiceWorker", bypass=True)
                b.open(origin + "/play/")
                kvweb.wait_screen(b, 1, 60)
                time.sleep(1.5)
                again = proxy.take()
                assert sent(again) <= A_FEW_KB, (how, sent(again), [(a["path"], a["bytes"]) for a in again])
                pages = [a for a in again if a["path"] == "/play/"]
                assert pages and all(a["status"] == 304 for a in pages), (how, again)
            b.page.call("Network.setBypassServiceWorker", bypass=False)

            # No server: the page starts and flies.
            proxy.stop()
            board.terminate()
            board.wait(10)
            b.open(origin + "/play/")
            kvweb.wait_screen(b, 1, 60)
            kvweb.take_off(b, record=False)
            kvweb.wait_screen(b, 4, 30)
            assert b.moving(5), "the flight does not run offline"
            assert b.messages() == [], b.messages()

            # A new build served: the page is the new one, whole, and the old one goes.
            new = new_build(web, os.path.join(work, "new"))
            replace_contents(served, os.path.join(work, "new"))
            board, port = start_board(kv_board, work, served)
            proxy.upstream = port
            proxy.start()
            b.open(origin + "/play/")
            kvweb.wait_screen(b, 1, 60)
            assert b.evaluate("globalThis.kvBuildMark") == "new"
            fetched = b.evaluate("performance.getEntriesByType('resource').map(e => new URL(e.name).pathname)")
            theirs = {"/play/" + n for n in new.values()}
            mixed = [p for p in fetched if p.startswith("/play/") and p not in theirs]
            assert not mixed, "files of another build: %s" % mixed
            b.wait_for("caches.keys().then(k => k.filter(n => n.startsWith('kv-')).join(' ') === 'kv-' + KvBuild)",
                       120, "the new build kept and the old one dropped")
            changed = sent(proxy.take())
            assert changed <= 256 * 1024, "the new build fetched %d bytes for one changed script" % changed
            proxy.stop()
            b.open(origin + "/play/")
            kvweb.wait_screen(b, 1, 60)
            assert b.evaluate("[globalThis.kvBuildMark, KvBuild]") == ["new", new_build_name(served)]
    finally:
        proxy.stop() if proxy.listener and proxy.listener.fileno() >= 0 else None
        board.terminate()
        try:
            board.wait(10)
        except subprocess.TimeoutExpired:
            board.kill()
        shutil.rmtree(work, ignore_errors=True)


def new_build_name(folder):
    with open(os.path.join(folder, "index.html"), encoding="utf-8") as f:
        return json.loads(re.search(r'globalThis\.KvBuild = ("[0-9a-f]+")', f.read()).group(1))


if __name__ == "__main__":
    kvweb.run(main)
