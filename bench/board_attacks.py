#!/usr/bin/env python3
"""One attack on a kv_board on the loopback, health asked every 100 ms meanwhile.

Prints: ATTACK peak_kib N health_worst_ms N
Usage: board_attacks.py PORT PID ATTACK [REPLAY_ID]
ATTACK: ranges (3 clients x 4 requests of 2,700 ranges), chunked (2 clients, a chunked body that
names a length, up to 320 MB), headers (2 clients x 2 floods of 50,000 headers of 4 KB), slow
(160 clients from 4 addresses, a byte a second, for 15 s).
"""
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
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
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


work = {"ranges": (ranges, 3), "chunked": (chunked, 2), "headers": (headers, 2), "slow": (slow, 4)}
run, count = work[attack]
def guarded(c):
    # A server that falls over refuses the rest: the figures say so.
    try:
        run(c)
    except OSError:
        pass


threads = [threading.Thread(target=guarded, args=(c,)) for c in range(count)]
for t in threads:
    t.start()
worst, peak = 0.0, 0
while any(t.is_alive() for t in threads):
    worst = max(worst, health_ms())
    peak = max(peak, hwm())
    time.sleep(0.1)
for t in threads:
    t.join()
worst = max(worst, health_ms())
peak = max(peak, hwm())
print("%s peak_kib %d health_worst_ms %.0f" % (attack, peak, worst))
