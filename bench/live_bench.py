#!/usr/bin/env python3
"""The live flights' benchmark (run by hand, not a test), on the loopback with a board of its own
on SQLite:
 1. a frame's delay from the flier's post to a watcher's read, with WATCHERS watchers of one flight
    polling every 250 ms (goal: p99 under 1 s), and the bytes a watcher receives a second, its
    answers' headers included (goal: 100);
 2. a late joiner of a 15-minute flight (36,000 frames): the time to read the stream to the live
    edge, and the time the game's play takes to catch up at full speed (kv_replay playing the
    frames headless);
 3. FLIGHTS flights in the air at the game's pace with SCALE_WATCHERS watchers among them: the
    board's memory (the server and its workers) and processor time, and how far the list's stage
    and score lag behind the frames.
Figures are medians over ROUNDS rounds.
Usage: bench/live_bench.py [BUILD]  (WATCHERS, FLIGHTS, SCALE_WATCHERS, ROUNDS in the environment;
defaults 100, 100, 1000, 3)
"""
import http.client
import json
import os
import re
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
KV_BOARD = os.path.join(BUILD, "bin", "kv_board")
KV_REPLAY = os.path.join(BUILD, "bin", "kv_replay")
HERE = os.path.dirname(os.path.abspath(__file__))
REPLAYS = os.path.join(HERE, "..", "tests", "replays")
WATCHERS = int(os.environ.get("WATCHERS", 100))
FLIGHTS = int(os.environ.get("FLIGHTS", 100))
SCALE_WATCHERS = int(os.environ.get("SCALE_WATCHERS", 1000))
ROUNDS = int(os.environ.get("ROUNDS", 3))


class Board:
    def __init__(self, *extra):
        self.folder = tempfile.mkdtemp(prefix="kv_live_bench.")
        self.proc = subprocess.Popen(
            [KV_BOARD, "serve", "--listen", "127.0.0.1:0", "--data", self.folder,
             "--per-address", "100000", *extra],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        line = self.proc.stdout.readline()
        self.port = int(re.search(r"127\.0\.0\.1:(\d+)", line).group(1))

    def conn(self):
        return http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)

    def stop(self):
        self.proc.terminate()
        self.proc.wait()
        subprocess.run(["rm", "-rf", self.folder])

    def pids(self):
        out = [self.proc.pid]
        for entry in os.listdir("/proc"):
            if entry.isdigit():
                try:
                    with open(f"/proc/{entry}/stat") as f:
                        if int(f.read().rsplit(")", 1)[1].split()[1]) == self.proc.pid:
                            out.append(int(entry))
                except OSError:
                    pass
        return out

    def rss_mb(self):
        total = 0
        for pid in self.pids():
            try:
                with open(f"/proc/{pid}/status") as f:
                    total += int(re.search(r"VmRSS:\s+(\d+)", f.read()).group(1))
            except (OSError, AttributeError):
                pass
        return total / 1024

    def cpu_seconds(self):
        total = 0
        for pid in self.pids():
            try:
                with open(f"/proc/{pid}/stat") as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                total += int(fields[11]) + int(fields[12])
            except OSError:
                pass
        return total / os.sysconf("SC_CLK_TCK")


def request(conn, method, path, body=None, headers=None):
    conn.request(method, path, body=body, headers=headers or {})
    r = conn.getresponse()
    data = r.read()
    return r, data


def frames_of(name, stage):
    with open(os.path.join(REPLAYS, name), "rb") as f:
        data = f.read()
    seed = data[18 + 6 * 65536 + 4 * stage: 18 + 6 * 65536 + 4 * stage + 4]
    inputs = bytes(b & 0x3F for b in data[18 + (stage - 1) * 65536: 18 + stage * 65536])
    return b"S" + bytes([stage]) + seed, inputs


class Flier:
    """A flight of stage 2 (HARD) at the game's pace: a post every 250 ms, each post's send time
    kept by its frames."""

    def __init__(self, board, name, frames, pace=1.0):
        self.board, self.name, self.frames, self.pace = board, name, frames, pace
        self.sent = {}  # first frame of a post -> (frames, time sent)
        self.mark, self.inputs = frames_of("practice2_normal.kvr", 2)

    def create(self):
        self.conn = self.board.conn()
        body = json.dumps({"name": self.name, "mode": "window", "difficulty": "HARD",
                           "practice_stage": 2})
        r, data = request(self.conn, "POST", "/api/live", body, {"Content-Type": "application/json"})
        a = json.loads(data)
        self.id, self.token = a["id"], a["token"]
        self.start = time.monotonic()

    def post(self, upto):
        acked = self.acked
        if upto <= acked:
            return
        chunk = bytes(self.inputs[i % 6000] for i in range(acked, upto))
        if acked == 0:
            chunk = self.mark + chunk
        self.sent[acked] = (upto, time.monotonic())
        r, data = request(self.conn, "POST", f"/api/live/{self.id}/frames?from={acked}", chunk,
                          {"Authorization": "Bearer " + self.token,
                           "Content-Type": "application/octet-stream"})
        if r.status == 200:
            self.acked = json.loads(data)["frames"]

    def fly(self, tick=0.25):
        self.acked = 0
        self.conn = self.board.conn()
        next_tick = self.start
        while self.acked < self.frames:
            next_tick += tick
            time.sleep(max(0, next_tick - time.monotonic()))
            due = min(self.frames, int((time.monotonic() - self.start) * 40 * self.pace))
            self.post(due)

    def end(self):
        request(self.conn, "POST", f"/api/live/{self.id}/end", b"",
                {"Authorization": "Bearer " + self.token, "Content-Type": "application/json"})


class Watcher(threading.Thread):
    def __init__(self, board, flight, key, every=0.25):
        super().__init__(daemon=True)
        self.board, self.flight, self.key, self.every = board, flight, key, every
        self.reads = []  # (from, to, time) of each read that brought frames
        self.bytes = 0
        self.stop = False

    def run(self):
        conn = self.board.conn()
        frm = 0
        self.started = time.monotonic()
        while not self.stop:
            try:
                r, data = request(conn, "GET",
                                  f"/api/live/{self.flight}/frames?from={frm}&watcher={self.key}")
            except (OSError, http.client.HTTPException):
                if self.stop:
                    break
                time.sleep(self.every)
                conn = self.board.conn()
                continue
            now = time.monotonic()
            # What came over the socket: the status line, the headers and the body.
            self.bytes += 17 + sum(len(k) + len(v) + 4 for k, v in r.getheaders()) + 2 + len(data)
            if r.status == 200:
                to = int(r.getheader("X-Live-To"))
                if to > frm:
                    self.reads.append((frm, to, now))
                frm = to
                if r.getheader("X-Live-Ended") == "1":
                    break
            time.sleep(self.every)
        self.ended = time.monotonic()


def delay_round():
    board = Board("--live-watchers", str(WATCHERS * 2))
    try:
        flier = Flier(board, "bench", 40 * 20)  # 20 s
        flier.create()
        watchers = [Watcher(board, flier.id, f"w{i}") for i in range(WATCHERS)]
        for w in watchers:
            w.start()
        flier.fly()
        time.sleep(1)
        for w in watchers:
            w.stop = True
        for w in watchers:
            w.join()
        flier.end()
        delays = []
        for w in watchers:
            # Each post's frames waited from its sending to the read that brought them.
            for first, (upto, sent) in flier.sent.items():
                got = [t for f, to, t in w.reads if f <= first < to]
                if got:
                    delays.append(got[0] - sent)
        delays.sort()
        p99 = delays[int(len(delays) * 0.99)] if delays else float("nan")
        rates = [w.bytes / (w.ended - w.started) for w in watchers]
        return p99, statistics.median(rates)
    finally:
        board.stop()


def late_joiner_round():
    # The board held to 100 times the pace, so that 15 minutes of frames go in in 9 s.
    board = Board("--live-pace", "100")
    try:
        flier = Flier(board, "long", 36000, pace=100)
        flier.create()
        flier.fly(tick=0.05)
        conn = board.conn()
        start = time.monotonic()
        frm, stream = 0, b""
        while True:
            r, data = request(conn, "GET", f"/api/live/{flier.id}/frames?from={frm}&watcher=late")
            stream += data
            frm = int(r.getheader("X-Live-To"))
            if frm >= 36000:
                break
        read = time.monotonic() - start
        flier.end()
        # The catch-up play: the game's own play of 36,000 frames headless, at full speed (a
        # whole four-stage run of 41,763 frames scaled to them).
        t = time.monotonic()
        subprocess.run([KV_REPLAY, os.path.join(REPLAYS, "normal_run.kvr")],
                       stdout=subprocess.DEVNULL, check=True)
        play = (time.monotonic() - t) * 36000 / 41763
        return read, play, len(stream)
    finally:
        board.stop()


def scale_round():
    board = Board("--live-flights", str(FLIGHTS), "--live-watchers", str(SCALE_WATCHERS))
    try:
        fliers = [Flier(board, f"f{i}", 40 * 30) for i in range(FLIGHTS)]
        for f in fliers:
            f.create()
        threads = [threading.Thread(target=f.fly, daemon=True) for f in fliers]
        watchers = [Watcher(board, fliers[i % FLIGHTS].id, f"s{i}", every=1.0)
                    for i in range(SCALE_WATCHERS)]
        cpu0, t0 = board.cpu_seconds(), time.monotonic()
        for t in threads + watchers:
            t.start()
        peak, lags = 0, []
        for _ in range(20):
            time.sleep(1)
            peak = max(peak, board.rss_mb())
            r, data = request(board.conn(), "GET", "/api/live")
            if r.status == 200:
                for f in json.loads(data)["flights"]:
                    lags.append((f["frames"] - f["scored_frames"]) / 40)
        cpu = (board.cpu_seconds() - cpu0) / (time.monotonic() - t0)
        for w in watchers:
            w.stop = True
        for w in watchers:
            w.join()
        return peak, cpu, statistics.median(lags), max(lags)
    finally:
        board.stop()


def main():
    for tool in (KV_BOARD, KV_REPLAY):
        if not os.access(tool, os.X_OK):
            sys.exit(f"live_bench: {tool} is missing (build kv_board and kv_replay)")
    delays = [delay_round() for _ in range(ROUNDS)]
    print(f"delay flier -> watcher, {WATCHERS} watchers: p99 median "
          f"{statistics.median(d[0] for d in delays) * 1000:.0f} ms "
          f"(rounds: {', '.join(f'{d[0] * 1000:.0f}' for d in delays)})")
    print(f"bytes a watcher receives a second: median "
          f"{statistics.median(d[1] for d in delays):.0f}")
    late = [late_joiner_round() for _ in range(ROUNDS)]
    print(f"late joiner of a 15-minute flight: stream read in "
          f"{statistics.median(l[0] for l in late) * 1000:.0f} ms ({late[0][2]} bytes), "
          f"caught up by the play in {statistics.median(l[1] for l in late):.2f} s")
    scale = [scale_round() for _ in range(ROUNDS)]
    print(f"{FLIGHTS} flights, {SCALE_WATCHERS} watchers: memory median "
          f"{statistics.median(s[0] for s in scale):.0f} MB, processor "
          f"{statistics.median(s[1] for s in scale):.2f} cores, the list's figures behind by "
          f"{statistics.median(s[2] for s in scale):.1f} s (median), "
          f"{statistics.median(s[3] for s in scale):.1f} s (most)")


if __name__ == "__main__":
    main()
