"""What the browser tests share: a static server on the loopback, headless Chromium driven
through the DevTools protocol over a WebSocket of our own (the standard library only), and the
steps a player takes in the page.

Every server and browser is started here and stopped by its own handle; traffic goes to
127.0.0.1 only.
"""
import base64
import functools
import http.server
import json
import os
import re
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

FRAME = 0.025  # one of the game's frames, in seconds


class Skip(Exception):
    """A test that cannot run here; the runner exits 77, which CTest counts as skipped."""


def run(main):
    try:
        main()
    except Skip as e:
        print("skipped:", e)
        sys.exit(77)
    print("ok")


# --- a static server ---------------------------------------------------------------------------


class _Quiet(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(
        http.server.SimpleHTTPRequestHandler.extensions_map,
        **{".wasm": "application/wasm", ".js": "text/javascript", ".ogg": "audio/ogg",
           ".json": "application/json", ".data": "application/octet-stream"},
    )
    # path -> what is served there instead of the folder's file: bytes (the tests' own files), a
    # function that gives them (it may take its time, as a slow network would), or None for a 404.
    extra = {}

    def log_message(self, *args):
        pass

    def do_GET(self):
        path = self.path.split("?", 1)[0]
        if path in self.extra:
            body = self.extra[path]
            if callable(body):
                body = body()
            if body is None:
                self.send_error(404)
                return
            self.send_response(200)
            self.send_header("Content-Type", self.guess_type(path))
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        super().do_GET()

    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        super().end_headers()


class StaticServer:
    """Serves `folder` on 127.0.0.1 at a free port, in a thread of this process."""

    def __init__(self, folder, extra=None):
        handler = functools.partial(type("Handler", (_Quiet,), {"extra": dict(extra or {})}),
                                    directory=folder)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.httpd.daemon_threads = True
        self.port = self.httpd.server_address[1]
        self.origin = "http://127.0.0.1:%d" % self.port
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


# --- a WebSocket client, enough for the DevTools protocol --------------------------------------


class WebSocket:
    def __init__(self, url):
        assert url.startswith("ws://")
        rest = url[5:]
        hostport, path = rest.split("/", 1)
        host, port = hostport.split(":")
        assert host in ("127.0.0.1", "localhost")
        self.sock = socket.create_connection(("127.0.0.1", int(port)), timeout=60)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall(
            ("GET /%s HTTP/1.1\r\nHost: %s\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
             "Sec-WebSocket-Key: %s\r\nSec-WebSocket-Version: 13\r\n\r\n" % (path, hostport, key)).encode())
        answer = b""
        while b"\r\n\r\n" not in answer:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise ConnectionError("the browser closed the DevTools connection")
            answer += chunk
        head, self.buffer = answer.split(b"\r\n\r\n", 1)
        if b" 101 " not in head.split(b"\r\n")[0]:
            raise ConnectionError("no WebSocket: " + head.decode(errors="replace"))

    def send(self, text):
        data = text.encode()
        header = bytearray([0x81])
        n = len(data)
        if n < 126:
            header.append(0x80 | n)
        elif n < 65536:
            header += bytes([0x80 | 126]) + struct.pack(">H", n)
        else:
            header += bytes([0x80 | 127]) + struct.pack(">Q", n)
        mask = os.urandom(4)
        header += mask
        masked = bytes(b ^ mask[i % 4] for i, b in enumerate(data))
        self.sock.sendall(bytes(header) + masked)

    def _read(self, n):
        while len(self.buffer) < n:
            chunk = self.sock.recv(1 << 20)
            if not chunk:
                raise ConnectionError("the browser closed the DevTools connection")
            self.buffer += chunk
        out, self.buffer = self.buffer[:n], self.buffer[n:]
        return out

    def receive(self):
        message = b""
        while True:
            b0, b1 = self._read(2)
            n = b1 & 0x7F
            if n == 126:
                n = struct.unpack(">H", self._read(2))[0]
            elif n == 127:
                n = struct.unpack(">Q", self._read(8))[0]
            if b1 & 0x80:
                mask = self._read(4)
                payload = bytes(b ^ mask[i % 4] for i, b in enumerate(self._read(n)))
            else:
                payload = self._read(n)
            opcode = b0 & 0x0F
            if opcode == 8:
                raise ConnectionError("the browser closed the DevTools connection")
            if opcode in (9, 10):
                continue
            message += payload
            if b0 & 0x80:
                return message.decode()

    def close(self):
        try:
            self.sock.close()
        except OSError:
            pass


class Session:
    """One DevTools target: commands answered in order, events kept."""

    def __init__(self, url):
        self.ws = WebSocket(url)
        self.next = 0
        self.events = []

    def call(self, method, **params):
        self.next += 1
        ident = self.next
        self.ws.send(json.dumps({"id": ident, "method": method, "params": params}))
        while True:
            message = json.loads(self.ws.receive())
            if message.get("id") == ident:
                if "error" in message:
                    raise RuntimeError("%s: %s" % (method, message["error"]))
                return message.get("result", {})
            if "method" in message:
                self.events.append(message)

    def close(self):
        self.ws.close()


# --- the browser -------------------------------------------------------------------------------


def chromium_path():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    raise Skip("no Chromium installed")


class Browser:
    """Headless Chromium with a profile of its own (kept across reloads, removed at the end)."""

    def __init__(self, extra_args=()):
        self.profile = tempfile.mkdtemp(prefix="kv-chromium-")
        self.downloads = os.path.join(self.profile, "downloads")
        os.makedirs(self.downloads)
        args = [chromium_path(), "--headless=new", "--remote-debugging-port=0",
                "--remote-debugging-address=127.0.0.1", "--user-data-dir=" + self.profile,
                "--no-first-run", "--no-default-browser-check", "--disable-extensions",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--disable-default-apps", "--mute-audio", "--autoplay-policy=no-user-gesture-required",
                "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
                "--disable-backgrounding-occluded-windows", "--window-size=1280,800",
                # Anything but the loopback would go to a proxy that is not there.
                "--proxy-server=127.0.0.1:9"]
        if os.geteuid() == 0:
            args.append("--no-sandbox")
        args += list(extra_args)
        args.append("about:blank")
        self.process = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        deadline = time.time() + 30
        while not os.path.exists(port_file) or os.path.getsize(port_file) == 0:
            if self.process.poll() is not None or time.time() > deadline:
                self.close()
                raise RuntimeError("Chromium did not start")
            time.sleep(0.05)
        time.sleep(0.05)
        with open(port_file) as f:
            port, browser_path = f.read().split("\n")[:2]
        self.port = int(port)
        self.browser = Session("ws://127.0.0.1:%d%s" % (self.port, browser_path))
        self.browser.call("Browser.setDownloadBehavior", behavior="allow", downloadPath=self.downloads)
        with urllib.request.urlopen("http://127.0.0.1:%d/json/list" % self.port, timeout=10) as r:
            pages = [t for t in json.load(r) if t["type"] == "page"]
        self.page = Session(pages[0]["webSocketDebuggerUrl"])
        self.page.call("Page.enable")
        self.page.call("Runtime.enable")

    def close(self):
        for s in ("page", "browser"):
            if hasattr(self, s):
                getattr(self, s).close()
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # -- the page --

    def evaluate(self, expression, timeout=30):
        result = self.page.call("Runtime.evaluate", expression=expression, awaitPromise=True,
                                returnByValue=True, timeout=timeout * 1000)
        if "exceptionDetails" in result:
            details = result["exceptionDetails"]
            text = details.get("exception", {}).get("description") or details.get("text")
            raise RuntimeError("in the page: %s\n  %s" % (text, expression[:200]))
        return result["result"].get("value")

    def open(self, url):
        self.page.call("Page.navigate", url=url)

    def add_script(self, source):
        """Runs `source` in every document before the page's own scripts."""
        self.page.call("Page.addScriptToEvaluateOnNewDocument", source=source)

    def wait_for(self, expression, timeout=30, what=None):
        deadline = time.time() + timeout
        last = None
        while time.time() < deadline:
            try:
                last = self.evaluate(expression)
            except RuntimeError as e:
                last = e
            else:
                # JavaScript's truth: an object or an array (which come back empty) is true.
                falsy = last is None or last is False or last == "" or (
                    isinstance(last, (int, float)) and not isinstance(last, bool) and last == 0)
                if not falsy:
                    return last
            time.sleep(0.05)
        raise AssertionError("waited %d s for %s (last: %r)" % (timeout, what or expression, last))

    def set_file(self, selector, path):
        """Chooses `path` in the file input `selector`, as the file picker does."""
        root = self.page.call("DOM.getDocument")["root"]["nodeId"]
        node = self.page.call("DOM.querySelector", nodeId=root, selector=selector)["nodeId"]
        self.page.call("DOM.setFileInputFiles", nodeId=node, files=[path])

    def drop_file(self, path, x=320, y=240):
        """Drags the file `path` over the page and drops it at (x, y)."""
        data = {"items": [], "files": [path], "dragOperationsMask": 1}
        for kind in ("dragEnter", "dragOver", "drop"):
            self.page.call("Input.dispatchDragEvent", type=kind, x=x, y=y, data=data)

    def click(self, selector):
        """A real mouse click in the middle of the element."""
        box = self.evaluate("(() => { const r = document.querySelector(%s).getBoundingClientRect();"
                            " return [r.x + r.width / 2, r.y + r.height / 2]; })()" % json.dumps(selector))
        for kind in ("mousePressed", "mouseReleased"):
            self.page.call("Input.dispatchMouseEvent", type=kind, x=box[0], y=box[1], button="left",
                           clickCount=1)

    def canvas_ink(self):
        """The share of the picture's pixels that are not black (0 for a blank canvas)."""
        return self.evaluate("""(() => {
            const c = document.getElementById('canvas');
            const copy = document.createElement('canvas');
            copy.width = c.width; copy.height = c.height;
            const g = copy.getContext('2d');
            g.drawImage(c, 0, 0);
            const d = g.getImageData(0, 0, c.width, c.height).data;
            let ink = 0;
            for (let i = 0; i < d.length; i += 4) if (d[i] | d[i + 1] | d[i + 2]) ++ink;
            return ink / (c.width * c.height);
        })()""")

    def canvas_hash(self):
        return self.evaluate("""(() => {
            const c = document.getElementById('canvas');
            const copy = document.createElement('canvas');
            copy.width = c.width; copy.height = c.height;
            const g = copy.getContext('2d');
            g.drawImage(c, 0, 0);
            const d = g.getImageData(0, 0, c.width, c.height).data;
            let h = 2166136261;
            for (let i = 0; i < d.length; i += 4) h = Math.imul(h ^ d[i] ^ (d[i + 1] << 8) ^ (d[i + 2] << 16), 16777619);
            return h >>> 0;
        })()""")

    def moving(self, seconds=3):
        """Whether the picture changes within `seconds` (a loaded machine may hold a frame)."""
        first = self.canvas_hash()
        deadline = time.time() + seconds
        while time.time() < deadline:
            time.sleep(0.1)
            if self.canvas_hash() != first:
                return True
        return False

    def still(self, seconds=1.0):
        """Whether the picture stays the same for `seconds`."""
        first = self.canvas_hash()
        deadline = time.time() + seconds
        while time.time() < deadline:
            time.sleep(0.1)
            if self.canvas_hash() != first:
                return False
        return True

    def region_ink(self, x, y, w, h):
        """The share of a region of the picture that is not black."""
        return self.evaluate("""(() => {
            const c = document.getElementById('canvas');
            const copy = document.createElement('canvas');
            copy.width = c.width; copy.height = c.height;
            const g = copy.getContext('2d');
            g.drawImage(c, 0, 0);
            const d = g.getImageData(%d, %d, %d, %d).data;
            let ink = 0;
            for (let i = 0; i < d.length; i += 4) if (d[i] | d[i + 1] | d[i + 2]) ++ink;
            return ink / (d.length / 4);
        })()""" % (x, y, w, h))

    def region_hash(self, x, y, w, h):
        return self.evaluate("""(() => {
            const c = document.getElementById('canvas');
            const copy = document.createElement('canvas');
            copy.width = c.width; copy.height = c.height;
            const g = copy.getContext('2d');
            g.drawImage(c, 0, 0);
            const d = g.getImageData(%d, %d, %d, %d).data;
            let h = 2166136261;
            for (let i = 0; i < d.length; i += 4) h = Math.imul(h ^ d[i] ^ (d[i + 1] << 8) ^ (d[i + 2] << 16), 16777619);
            return h >>> 0;
        })()""" % (x, y, w, h))

    def messages(self):
        return self.evaluate("KvPage.messages ? KvPage.messages() : []")

    def screenshot(self, path):
        data = self.page.call("Page.captureScreenshot", format="png")["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    # -- keys: the game polls key states, so a key is held over frames --

    KEYS = {
        "ArrowUp": ("ArrowUp", 38), "ArrowDown": ("ArrowDown", 40), "ArrowLeft": ("ArrowLeft", 37),
        "ArrowRight": ("ArrowRight", 39), "Enter": ("Enter", 13), "Escape": ("Escape", 27),
        "Space": (" ", 32), "Tab": ("Tab", 9), "F6": ("F6", 117), "F12": ("F12", 123),
        "Home": ("Home", 36), "PageUp": ("PageUp", 33),
    }

    def _key_event(self, kind, code):
        if code in self.KEYS:
            key, vk = self.KEYS[code]
        elif code.startswith("Key"):
            key, vk = code[3:].lower(), ord(code[3:])
        elif code.startswith("Digit"):
            key, vk = code[5:], ord(code[5:])
        else:
            raise ValueError(code)
        params = dict(type=kind, code=code, key=key, windowsVirtualKeyCode=vk, nativeVirtualKeyCode=vk)
        if kind == "keyDown" and len(key) == 1:
            params["text"] = key
        self.page.call("Input.dispatchKeyEvent", **params)

    def key_down(self, code):
        self._key_event("keyDown", code)

    def key_up(self, code):
        self._key_event("keyUp", code)

    def hold(self, codes, frames):
        if isinstance(codes, str):
            codes = [codes]
        for c in codes:
            self.key_down(c)
        time.sleep(frames * FRAME)
        for c in codes:
            self.key_up(c)

    def tap(self, code, after=0.2):
        """One press as the menus count them, made as the page's theatre buttons make it: down
        until the game has read it once (its next picture), then a pause past the menus' 80 ms
        guard. A key held by the protocol's events instead can stay down over two polls when the
        machine holds the page up, and count twice."""
        self.evaluate("KvPage.tapKey(%s)" % json.dumps(code))
        time.sleep(after)


# --- the build ---------------------------------------------------------------------------------


def web_folder():
    folder = os.environ.get("KV_WEB_DIR") or (sys.argv[1] if len(sys.argv) > 1 else "")
    if not folder or not os.path.exists(os.path.join(folder, "index.html")):
        raise Skip("no web build at %r (make web)" % folder)
    if not os.path.exists(os.path.join(folder, built(folder, "page/engine.js"))):
        raise Skip("the web build has no engine (page/engine.js)")
    return os.path.abspath(folder)


def build_files(folder):
    """The build's names: plain name -> name by content, the table its index.html carries
    (hash_names.js); empty for a folder of plain names."""
    with open(os.path.join(folder, "index.html"), encoding="utf-8") as f:
        found = re.search(r"globalThis\.KvFiles = (\{.*?\});", f.read())
    return json.loads(found.group(1)) if found else {}


def built(folder, name):
    """The name of the build's file `name` (kv-data.later.bin.gz -> kv-data.later.<hash>.bin.gz)."""
    return build_files(folder).get(name, name)


def screen(browser):
    return browser.evaluate("globalThis.KvEngine && KvEngine.screen ? KvEngine.screen() : -1")


def wait_screen(browser, number, timeout=30):
    browser.wait_for("globalThis.KvEngine && KvEngine.screen && KvEngine.screen() === %d" % number,
                     timeout, "screen %d (now %r)" % (number, screen(browser)))


GAME_FOLDER = "/home/web_user/.local/share/korvanth"


def put_file(b, name, contents):
    """Writes a file of the game's folder straight into the page's IndexedDB, as a page before
    it left it there (the page must have run once, so that the database exists)."""
    return b.evaluate("""new Promise((resolve, reject) => {
        const open = indexedDB.open(%r);
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const db = open.result;
          const store = db.transaction('FILE_DATA', 'readwrite').objectStore('FILE_DATA');
          const any = store.openCursor();
          any.onsuccess = () => {
            const like = any.result ? any.result.value : null;
            const timestamp = like && typeof like.timestamp === 'number' ? Date.now() : new Date();
            const put = store.put({timestamp, mode: 33188, contents: new Uint8Array(%s)}, %r);
            put.onsuccess = () => { db.close(); resolve(true); };
            put.onerror = () => reject(put.error);
          };
        };
      })""" % (GAME_FOLDER, list(contents), GAME_FOLDER + "/" + name))


def press_until(browser, codes, number, tries=4, wait=3):
    """Taps `codes` in turn until the game reaches screen `number`: a loaded machine can hold a
    page's frame past a tap, and the menus take a key only when their repeat guard lets them."""
    if isinstance(codes, str):
        codes = [codes]
    for _ in range(tries):
        for code in codes:
            browser.tap(code)
            time.sleep(0.3)
        try:
            wait_screen(browser, number, wait)
            return
        except AssertionError:
            pass
    wait_screen(browser, number, wait)


def title_cursor(browser):
    """The title's menu entry the cursor stands at (its 48 x 48 mark left of the entries)."""
    inks = [browser.region_ink(90, 230 + 48 * entry, 48, 48) for entry in range(4)]
    return inks.index(max(inks))


def choose_on_title(browser, entry, screen_number):
    """Moves the title's cursor to `entry`, looking where each press took it, and confirms."""
    for _ in range(4):
        wait_screen(browser, 1, 30)
        time.sleep(0.2)
        for _ in range(12):
            at = title_cursor(browser)
            if at == entry:
                break
            browser.tap("ArrowDown" if at < entry else "ArrowUp")
        if title_cursor(browser) != entry:
            continue
        browser.tap("KeyZ")
        try:
            wait_screen(browser, screen_number, 3)
            return
        except AssertionError:
            if screen(browser) not in (1, 255):
                press_until(browser, "KeyX", 1)
    wait_screen(browser, screen_number, 3)


def options_cursor(browser):
    """The options screen's item the cursor stands at (its mark left of the items)."""
    inks = [browser.region_ink(60, 220 + 49 * item, 48, 48) for item in range(3)]
    return inks.index(max(inks))


def set_options(browser, wanted):
    """On the options screen: the items set to `wanted` (difficulty, sound effects, music as
    config.dat holds them), each press checked in config.dat, which the game keeps as it changes."""
    for _ in range(20):
        raw = browser.evaluate("(f => f ? Array.from(f) : null)(KvEngine.readFile('config.dat'))")
        now = list(struct.unpack("<hhh", bytes(raw))) if raw and len(raw) == 6 else [1, -1, -1]
        if now == list(wanted):
            return
        item = next(i for i in range(3) if now[i] != wanted[i])
        for _ in range(8):
            at = options_cursor(browser)
            if at == item:
                break
            browser.tap("ArrowDown" if at < item else "ArrowUp")
        if options_cursor(browser) == item:
            browser.tap("ArrowRight" if item > 0 or now[0] < wanted[0] else "ArrowLeft")
        time.sleep(0.2)
    raise AssertionError("the options do not reach %s" % (wanted,))


# Where the launch pad draws the replay mode's value.
REPLAY_MODE = (475, 136, 120, 40)


def take_off(browser, record):
    """From the title: the launch pad, recording or not (as its picture shows), the take-off
    skipped: in flight."""
    choose_on_title(browser, 0, 5)
    time.sleep(0.3)
    if record:
        off = browser.region_hash(*REPLAY_MODE)
        for _ in range(3):
            browser.tap("ArrowRight")
        play = browser.region_hash(*REPLAY_MODE)
        for _ in range(6):
            now = browser.region_hash(*REPLAY_MODE)
            if now not in (off, play):
                break
            browser.tap("ArrowLeft" if now == play else "ArrowRight")
        else:
            raise AssertionError("the launch pad's replay mode does not reach record")
    press_until(browser, ["Enter", "KeyZ"], 4)


def artifacts():
    """Where a test leaves its screenshots: KV_WEB_ARTIFACTS, else a folder beside the build."""
    folder = os.environ.get("KV_WEB_ARTIFACTS") or os.path.join(tempfile.gettempdir(), "kv-web-tests")
    os.makedirs(folder, exist_ok=True)
    return folder
