#!/usr/bin/env bash
# kv_replay --submit and --fly-live over https: a board on the loopback with a certificate of its
# own (self-signed) is refused with a message that names --cacert, and reached once the
# certificate is named. The board here is a stand-in that answers every post as a board would.
# Usage: submit_tls_test.sh KV_REPLAY REPLAYS_FOLDER
set -eu
kv_replay="$1"
replay="$2/x11_window_practice2_hard.kvr"
work=$(mktemp -d /tmp/kv_tls_test.XXXXXX)
server=""
cleanup() {
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 \
    -addext subjectAltName=IP:127.0.0.1 -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
cat >"$work/board.py" <<'PY'
import http.server, json, ssl, sys
class Board(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        self.rfile.read(int(self.headers.get("Content-Length", 0)))
        body = json.dumps({"id": 1, "rank": 1, "category": "hard/stage2", "final_score": 8000,
                           "url": "/replays/1"}).encode()
        self.send_response(201)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Board)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(sys.argv[1], sys.argv[2])
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
PY
python3 "$work/board.py" "$work/cert.pem" "$work/key.pem" >"$work/port" &
server=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
url="https://127.0.0.1:$(cat "$work/port")"
fail=0
expect() { # STATUS OUTPUT-PART COMMAND...
    local want="$1" part="$2"
    shift 2
    local out status=0
    out=$("$@" 2>&1) || status=$?
    if [ "$status" != "$want" ] || [[ "$out" != *"$part"* ]]; then
        echo "FAIL: $* -> status $status (expected $want), output: $out"
        fail=1
    fi
}
expect 10 "--cacert" "$kv_replay" --submit "$url" --name tls "$replay"
expect 10 "--cacert" "$kv_replay" --fly-live "$url" --name tls "$replay"
expect 0 "rank 1" "$kv_replay" --submit "$url" --name tls --cacert "$work/cert.pem" "$replay"
# Another certificate named is no certificate of this board.
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 \
    -addext subjectAltName=IP:127.0.0.1 -keyout "$work/other.key" -out "$work/other.pem" 2>/dev/null
expect 10 "--cacert" "$kv_replay" --submit "$url" --name tls --cacert "$work/other.pem" "$replay"
exit $fail
