#!/usr/bin/env python3
"""One attack on a kv_board on the loopback, health asked every 100 ms meanwhile.

Prints: ATTACK peak_kib N health_worst_ms N health_late N/M alive yes|no [KEY VALUE ...]
(peak_kib: the server's peak resident size; health_late: answers slower than 1 s, or none, of
those asked; alive: whether the server is still running afterwards).
Usage: board_attacks.py PORT PID ATTACK [REPLAY_ID]
ATTACK, from one client:
  ranges    3 clients x 4 requests of 2,700 ranges
  chunked   2 clients, a chunked body that names a length, up to 320 MB
  headers   2 clients x 2 floods of 50,000 headers of 4 KB
  slow      160 clients from 4 addresses, a byte a second, for 15 s
and from many (CONNECTIONS, default 1,024, from 249 addresses 127.0.0.2-250):
  longpath  a 60,000-character path after each route's prefix (414, and the server stays up)
  slowread  each asks for a replay (BIG_PATH) and reads a byte a second, for 40 s
  crowd     1.25 x CONNECTIONS, half idle after an answer and half a head that never ends,
            each back at once when closed, for 30 s
  idle      kept alive, each taking a replay whole every 3 s, for 20 s
  uploads   bodies of 409,000 bytes (the most taken), each sent at 17 KB a second, for 30 s
  orphans   3 x CONNECTIONS ask for a replay and take nothing of it; prints the kernel's TCP
            memory at its peak and 10 s after the last has ended
"""
import multiprocessing
import os
import socket
import sys
import threading
import time

port, pid, attack = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
replay = sys.argv[4] if len(sys.argv) > 4 else "1"


def connect(host=1):
    s = socket.socket()
    s.bind(("127.0.0.%d" % host, 0))
    s.connect(("127.0.0.1", port))
    return s


def hwm():
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return -1


def health_ms():
    start = time.time()
    try:
        s = connect()
        s.settimeout(5)
        s.sendall(b"GET /api/health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
        ok = s.recv(64).startswith(b"HTTP/1.1 200")
        s.close()
        return (time.time() - start) * 1000 if ok else 99999
    except OSError:
        return 99999


def answered(s):
    s.setblocking(False)
    try:
        return bool(s.recv(1, socket.MSG_PEEK))
    except BlockingIOError:
        return False
    except OSError:
        return True
    finally:
        s.setblocking(True)


def ranges(c):
    header = "bytes=0-" + ",0-" * 2699
    for _ in range(4):
        s = connect(2 + c)
        s.sendall(("GET /api/replays/%s/file HTTP/1.1\r\nHost: x\r\nRange: %s\r\nConnection: "
                   "close\r\n\r\n" % (replay, header)).encode())
        s.settimeout(30)
        s.recv(4096)
        s.close()


def chunked(c):
    s = connect(2 + c)
    s.sendall(b"POST /api/replays HTTP/1.1\r\nHost: x\r\nContent-Length: 1000\r\n"
              b"Transfer-Encoding: chunked\r\n\r\n")
    batch = (b"1000\r\n" + b"a" * 4096 + b"\r\n") * 256
    try:
        for _ in range(320):
            if answered(s):
                break
            s.sendall(batch)
        s.sendall(b"0\r\n\r\n")
        s.settimeout(30)
        s.recv(4096)
    except OSError:
        pass
    s.close()


def headers(c):
    batch = b"".join(b"X-Flood-%d: %s\r\n" % (h, b"f" * 4096) for h in range(16))
    for _ in range(2):
        s = connect(2 + c)
        try:
            s.sendall(b"GET /api/health HTTP/1.1\r\nHost: x\r\n")
            for _ in range(50000 // 16):
                if answered(s):
                    break
                s.sendall(batch)
            s.sendall(b"\r\n")
            s.settimeout(30)
            s.recv(4096)
        except OSError:
            pass
        s.close()


def slow(c):
    clients = [connect(2 + c) for _ in range(40)]
    for s in clients:
        s.sendall(b"GET /api/health HTTP/1.1\r\nX: ")
    end = time.time() + 15
    while time.time() < end and clients:
        for s in list(clients):
            try:
                s.sendall(b"y")
            except OSError:
                clients.remove(s)
        time.sleep(1)
    for s in clients:
        s.close()


# ---- Attacks of many connections, from many addresses (one thread, sockets that never block) ----
CONNECTIONS = int(os.environ.get("CONNECTIONS", "1024"))
ADDRESSES = 249  # 127.0.0.2 to 127.0.0.250; health asks from 127.0.0.1
big = os.environ.get("BIG_PATH", "/api/replays/%s/file" % replay)
extra = {}


def open_many(count, request, rcvbuf=0, pace=400, first=0):
    """Opens `count` connections, each sending `request`, spread over the addresses."""
    held = []
    for i in range(count):
        s = socket.socket()
        if rcvbuf:
            s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, rcvbuf)
        s.bind(("127.0.0.%d" % (2 + (first + i) % ADDRESSES), 0))
        try:
            s.connect(("127.0.0.1", port))
            if request:
                s.sendall(request)
        except OSError:
            s.close()
            continue
        s.setblocking(False)
        held.append(s)
        if i % pace == pace - 1:
            time.sleep(1)
    return held


def gone(s):
    # By the connection's state, not by reading: bytes the kernel holds for it are read before a
    # reset is seen.
    try:
        return s.getsockopt(socket.IPPROTO_TCP, socket.TCP_INFO, 1)[0] != 1  # ESTABLISHED
    except OSError:
        return True


def longpath(_):
    # Every route's prefix, followed by 60,000 characters.
    refused = asked = 0
    for prefix in ["/play/", "/players/", "/boards/", "/api/boards/", "/replays/",
                   "/api/replays/", "/"]:
        s = connect(2)
        s.settimeout(10)
        s.sendall(("GET %s%s HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n" %
                   (prefix, "a" * 60000)).encode())
        try:
            refused += s.recv(64).startswith(b"HTTP/1.1 414")
        except OSError:
            pass
        asked += 1
        s.close()
    extra["refused_414"] = "%d/%d" % (refused, asked)


def slowread(_):
    # Every connection asks for a replay and takes a byte a second: each is cut by its rate.
    request = ("GET %s HTTP/1.1\r\nHost: x\r\n\r\n" % big).encode()
    held = open_many(CONNECTIONS, request, rcvbuf=4096)
    start = time.time()
    while time.time() - start < 40 and held:
        for s in list(held):
            if gone(s):
                held.remove(s)
                s.close()
                continue
            try:
                s.recv(1)
            except OSError:
                pass
        time.sleep(1)
    extra["still_open_after_40s"] = len(held)
    for s in held:
        s.close()


def crowd(_):
    # Every slot held, half idle after an answer, half a head that never ends; each back at once
    # when closed.
    end = time.time() + 30
    held = [None] * (CONNECTIONS + CONNECTIONS // 4)
    while time.time() < end:
        for i, s in enumerate(held):
            if s is not None and gone(s):
                s.close()
                s = held[i] = None
            if s is None:
                s = socket.socket()
                s.bind(("127.0.0.%d" % (2 + i % ADDRESSES), 0))
                s.settimeout(1)
                try:
                    s.connect(("127.0.0.1", port))
                    if i % 2:
                        s.sendall(b"GET /api/health HTTP/1.1\r\nHost: x\r\n\r\n")
                        s.recv(4096)
                    else:
                        s.sendall(b"GET /api/health HTTP/1.1\r\nX: ")
                except OSError:
                    s.close()
                    continue
                s.setblocking(False)
                held[i] = s
        time.sleep(0.05)
    extra["held_at_end"] = sum(1 for s in held if s is not None)
    for s in held:
        if s is not None:
            s.close()


def idle(_):
    # Kept-alive connections that each took a replay whole, asking again every 3 s (under the
    # 5 s a kept-alive connection may wait).
    request = ("GET %s HTTP/1.1\r\nHost: x\r\n\r\n" % big).encode()
    held = open_many(CONNECTIONS, None)
    taken = 0
    end = time.time() + 20
    while time.time() < end:
        for s in held:
            s.setblocking(True)
            s.settimeout(5)
            try:
                s.sendall(request)
                head = b""
                while b"\r\n\r\n" not in head:
                    head += s.recv(65536)
                top, _, body = head.partition(b"\r\n\r\n")
                length = int(top.lower().split(b"content-length:")[1].split(b"\r\n")[0])
                while len(body) < length:
                    body += s.recv(65536)
                taken += 1
            except (OSError, IndexError, ValueError):
                pass
        time.sleep(3)
    extra["answers_taken"] = taken
    for s in held:
        s.close()


def upload_share(first, count):
    head = (b"POST /api/replays HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; "
            b"boundary=b\r\nContent-Length: 409000\r\n\r\n")
    held = open_many(count, head, first=first)
    start = time.time()
    chunk = b"u" * 1700  # every 0.1 s: 17 KB a second
    sent = {s: 0 for s in held}
    ends = []
    while time.time() < start + 30 and held:
        t = time.time()
        for s in list(held):
            try:
                sent[s] += s.send(chunk[:409000 - sent[s]]) if sent[s] < 409000 else 0
                if sent[s] >= 409000 and gone(s):
                    raise OSError
            except BlockingIOError:
                pass
            except OSError:
                ends.append((time.time() - start, sent[s]))
                held.remove(s)
                s.close()
        time.sleep(max(0, 0.1 - (time.time() - t)))
    for s in held:
        s.close()
    return len(held), ends


def uploads(_):
    # Upload bodies of the largest size taken (409,000 bytes), sent a little above the least rate
    # by four processes (one would fall behind it): all of them held at once, nearly whole.
    share = CONNECTIONS // 4
    with multiprocessing.get_context("fork").Pool(4) as pool:
        results = pool.starmap(upload_share, [(i * share, share) for i in range(4)])
    ends = [e for _, part in results for e in part]
    extra["still_sending"] = sum(n for n, _ in results)
    extra["whole"] = sum(1 for _, n in ends if n >= 409000)
    extra["median_end_s"] = "%.0f" % sorted(e for e, _ in ends)[len(ends) // 2] if ends else "-"


def tcp_memory_kib():
    with open("/proc/net/sockstat") as f:
        for line in f:
            if line.startswith("TCP:"):
                fields = line.split()
                return int(fields[fields.index("mem") + 1]) * os.sysconf("SC_PAGE_SIZE") // 1024
    return -1


def orphans(_):
    # Three times the slots, each asking for a replay and taking nothing of it: the board gives up
    # on each (or sheds it for the next), and what it could not send must not stay in the kernel.
    request = ("GET %s HTTP/1.1\r\nHost: x\r\n\r\n" % big).encode()
    held = open_many(3 * CONNECTIONS, request, rcvbuf=4096)
    peak = tcp_memory_kib()
    start = time.time()
    while time.time() - start < 60 and any(not gone(s) for s in held):
        peak = max(peak, tcp_memory_kib())
        time.sleep(0.5)
    ended = time.time()
    extra["all_ended_after_s"] = "%.0f" % (ended - start)
    for s in held:
        s.close()
    while time.time() - ended < 10:
        peak = max(peak, tcp_memory_kib())
        time.sleep(0.5)
    extra["tcp_mem_peak_kib"] = peak
    extra["tcp_mem_10s_after_kib"] = tcp_memory_kib()


work = {"ranges": (ranges, 3), "chunked": (chunked, 2), "headers": (headers, 2), "slow": (slow, 4),
        "longpath": (longpath, 1), "slowread": (slowread, 1), "crowd": (crowd, 1),
        "idle": (idle, 1), "uploads": (uploads, 1), "orphans": (orphans, 1)}
run, count = work[attack]


def guarded(c):
    # A server that falls over refuses the rest: the figures say so.
    try:
        run(c)
    except OSError:
        pass


def attacker(results):
    threads = [threading.Thread(target=guarded, args=(c,)) for c in range(count)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    results.put(extra)


# The attack runs in a process of its own, so that health is timed apart from its work.
results = multiprocessing.get_context("fork").Queue()
child = multiprocessing.get_context("fork").Process(target=attacker, args=(results,))
child.start()
worst, peak, late, asked = 0.0, 0, 0, 0
while child.is_alive() and results.empty():
    ms = health_ms()
    worst, late, asked = max(worst, ms), late + (ms >= 1000), asked + 1
    peak = max(peak, hwm())
    time.sleep(0.1)
try:
    extra = results.get(timeout=10)
except Exception:  # the attacker itself failed: no figures of its own
    extra = {"attacker": "failed"}
child.join()
ms = health_ms()
worst, late, asked = max(worst, ms), late + (ms >= 1000), asked + 1
peak = max(peak, hwm())
alive = os.path.exists("/proc/%d" % pid) and hwm() >= 0
print("%s peak_kib %d health_worst_ms %.0f health_late %d/%d alive %s%s" %
      (attack, peak, worst, late, asked, "yes" if alive else "no",
       "".join(" %s %s" % kv for kv in extra.items())))
