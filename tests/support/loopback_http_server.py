#!/usr/bin/env python3
"""A scripted HTTP server on 127.0.0.1 for the tests of the program's web requests.

It listens on a free port of the loopback address only, writes that port to --port-file once it
listens, logs every request (its request line and headers) and answers each one as the current
script says. The test talks to it through control requests, POST /__control/<command>, which are
neither logged nor scripted:

    script   body: a JSON object, the answer for every following request (below)
    release  lets every answer held so far go on
    log      answers with the JSON array of logged requests: {"line": ..., "headers": [[name, value]]}
    clear    empties the log

Scripts ("kind" and its fields):

    answer    "status" (200), "body" (""), "contentType" ("application/json")
    hold      like answer, sent only once released (or after "holdLimitSeconds", 60)
    trickle   like answer, "chunk" bytes (10) every "intervalMs" (100)
    redirect  "status" (302) with the header Location: "location"
    huge      status 200, a JSON body of "bytes" bytes in all (8 MiB)
    close     closes the connection without answering

It ends by itself when its parent process goes away or after --lifetime seconds (600).
"""

import argparse
import http.server
import json
import os
import socketserver
import sys
import threading
import time

CONTROL_PREFIX = "/__control/"


class State:
    def __init__(self):
        self.lock = threading.Condition()
        self.script = {"kind": "answer", "status": 200, "body": ""}
        self.requests = []
        self.releases = 0


state = State()


class Handler(http.server.BaseHTTPRequestHandler):
    server_version = "LoopbackTestServer/1"
    sys_version = ""

    def log_message(self, format, *args):
        pass

    def do_GET(self):
        self.serve()

    def do_HEAD(self):
        self.serve()

    def do_POST(self):
        if self.path.startswith(CONTROL_PREFIX):
            self.control(self.path[len(CONTROL_PREFIX):])
        else:
            self.serve()

    def do_PUT(self):
        self.serve()

    def do_DELETE(self):
        self.serve()

    # Control -------------------------------------------------------------------------------------

    def control(self, command):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length > 0 else b""
        with state.lock:
            if command == "script":
                state.script = json.loads(body.decode("utf-8"))
                reply = {"ok": True}
            elif command == "release":
                state.releases += 1
                state.lock.notify_all()
                reply = {"ok": True}
            elif command == "log":
                reply = state.requests
            elif command == "clear":
                state.requests = []
                reply = {"ok": True}
            else:
                self.send_plain(404, b"unknown control command")
                return
        self.send_plain(200, json.dumps(reply).encode("utf-8"), "application/json")

    def send_plain(self, status, body, content_type="text/plain"):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    # Scripted answers ----------------------------------------------------------------------------

    def serve(self):
        with state.lock:
            state.requests.append({"line": self.requestline,
                                   "headers": [[name, value] for name, value in self.headers.items()]})
            script = dict(state.script)
            releases_seen = state.releases
        kind = script.get("kind", "answer")
        try:
            if kind == "hold":
                limit = time.monotonic() + float(script.get("holdLimitSeconds", 60))
                with state.lock:
                    while state.releases == releases_seen and time.monotonic() < limit:
                        state.lock.wait(timeout=0.05)
                self.answer(script)
            elif kind == "trickle":
                self.trickle(script)
            elif kind == "redirect":
                self.send_response(int(script.get("status", 302)))
                self.send_header("Location", script.get("location", "/"))
                self.send_header("Content-Length", "0")
                self.end_headers()
            elif kind == "huge":
                self.huge(int(script.get("bytes", 8 * 1024 * 1024)))
            elif kind == "close":
                self.close_connection = True
            else:
                self.answer(script)
        except (BrokenPipeError, ConnectionResetError):
            pass  # the client stopped reading: that is what some tests check

    def answer(self, script):
        body = script.get("body", "").encode("utf-8")
        self.send_response(int(script.get("status", 200)))
        self.send_header("Content-Type", script.get("contentType", "application/json"))
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def trickle(self, script):
        body = script.get("body", "").encode("utf-8")
        chunk = max(1, int(script.get("chunk", 10)))
        interval = max(0.0, float(script.get("intervalMs", 100)) / 1000.0)
        self.send_response(int(script.get("status", 200)))
        self.send_header("Content-Type", script.get("contentType", "application/json"))
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.flush()
        for start in range(0, len(body), chunk):
            time.sleep(interval)
            self.wfile.write(body[start:start + chunk])
            self.wfile.flush()

    def huge(self, size):
        # Valid JSON when read whole: {"code":200,"data":[],"pad":"xxx...x"}
        head, tail = b'{"code":200,"data":[],"pad":"', b'"}'
        size = max(size, len(head) + len(tail))
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(size))
        self.end_headers()
        self.wfile.write(head)
        left = size - len(head) - len(tail)
        block = b"x" * 65536
        while left > 0:
            piece = block[:min(left, len(block))]
            self.wfile.write(piece)
            left -= len(piece)
        self.wfile.write(tail)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = False


def watch_parent(parent, lifetime):
    deadline = time.monotonic() + lifetime
    while time.monotonic() < deadline:
        if os.getppid() != parent:
            break
        time.sleep(0.2)
    os._exit(0)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--parent", type=int, default=os.getppid())
    parser.add_argument("--lifetime", type=float, default=600)
    options = parser.parse_args()

    server = Server(("127.0.0.1", 0), Handler)
    threading.Thread(target=watch_parent, args=(options.parent, options.lifetime), daemon=True).start()

    # Written whole under another name first, so the reader never sees half a number.
    partial = options.port_file + ".partial"
    with open(partial, "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(partial, options.port_file)

    server.serve_forever(poll_interval=0.1)


if __name__ == "__main__":
    sys.exit(main())
