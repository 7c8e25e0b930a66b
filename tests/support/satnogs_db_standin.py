#!/usr/bin/env python3
"""A stand-in for SatNOGS DB's telemetry API, for the tests only: it listens on a free
loopback port, and never reaches anything else.

GET  /api/telemetry/?satellite=ID[&start=T][&end=T]&format=json[&page=N]
     needs "Authorization: Token <token>" (401 otherwise); answers the frames of the
     satellite received from start to end (both included), newest first, --page-size a
     page, with a Link header rel="next" while more pages follow.
POST /api/telemetry/  a SiDS form; answers 201 once the first --fail-posts posts have
     been answered 503 (the first with Retry-After: 0, the others without); a frame
     named by --refuse-frame is answered 400 every time.

The frames are read from --frames at every request, so that a test can add to them.
Every request is appended to --log as one JSON line: method, path, query, whether the
token was right, the form (POST) and the status answered.

--throttle-page N  answers the first request for page N with 429 (with Retry-After:
                   --retry-after unless that is "none").
--hold-page N      holds the first request for page N unanswered: writes --held-file,
                   then waits until the client goes away.
"""
import argparse
import datetime
import json
import os
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


def parse_time(text):
    text = text.replace("Z", "+00:00")
    when = datetime.datetime.fromisoformat(text)
    if when.tzinfo is None:
        when = when.replace(tzinfo=datetime.timezone.utc)
    return when


class State:
    def __init__(self, args):
        self.args = args
        self.lock = threading.Lock()
        self.throttled = False
        self.held = False
        self.posts = 0

    def frames(self):
        """The frames file as it is now (a test may add to it), newest first, as the real
        service lists them."""
        with open(self.args.frames) as f:
            frames = json.load(f)
        frames.sort(key=lambda entry: parse_time(entry["timestamp"]), reverse=True)
        return frames

    def log(self, entry):
        with self.lock, open(self.args.log, "a") as f:
            f.write(json.dumps(entry) + "\n")


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    state = None

    def log_message(self, format, *args):
        pass

    def answer(self, status, body, headers=()):
        data = json.dumps(body).encode()
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        state = self.state
        url = urllib.parse.urlsplit(self.path)
        query = dict(urllib.parse.parse_qsl(url.query))
        token_right = self.headers.get("Authorization") == "Token " + state.args.token
        entry = {"method": "GET", "path": url.path, "query": query, "token_right": token_right}
        page = int(query.get("page", "1"))
        if url.path != "/api/telemetry/":
            status = 404
            self.answer(404, {"detail": "Not found."})
        elif not token_right:
            status = 401
            self.answer(401, {"detail": "Authentication credentials were not provided."})
        elif page == state.args.throttle_page and not state.throttled:
            state.throttled = True
            status = 429
            headers = [] if state.args.retry_after == "none" else [("Retry-After", state.args.retry_after)]
            self.answer(429, {"detail": "Request was throttled."}, headers)
        elif page == state.args.hold_page and not state.held:
            state.held = True
            entry["status"] = "held"
            state.log(entry)
            with open(state.args.held_file, "w") as f:
                f.write("held\n")
            # Waits until the client closes the connection (or a minute has passed).
            self.connection.settimeout(60)
            try:
                self.connection.recv(1)
            except OSError:
                pass
            return
        else:
            status = 200
            chosen = [f for f in state.frames() if str(f.get("norad_cat_id", "")) == query.get("satellite")]
            if "start" in query:
                chosen = [f for f in chosen if parse_time(f["timestamp"]) >= parse_time(query["start"])]
            if "end" in query:
                chosen = [f for f in chosen if parse_time(f["timestamp"]) <= parse_time(query["end"])]
            size = state.args.page_size
            body = [{k: v for k, v in f.items() if k != "norad_cat_id"} for f in chosen[(page - 1) * size:page * size]]
            headers = []
            if page * size < len(chosen):
                next_query = dict(query, page=str(page + 1))
                next_url = "http://%s:%d%s?%s" % (self.server.server_address[0], self.server.server_address[1],
                                                  url.path, urllib.parse.urlencode(next_query))
                headers.append(("Link", '<%s>; rel="next"' % next_url))
            self.answer(200, body, headers)
        entry["status"] = status
        state.log(entry)

    def do_POST(self):
        state = self.state
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length).decode()
        form = dict(urllib.parse.parse_qsl(body, keep_blank_values=True))
        entry = {"method": "POST", "path": self.path, "form": form,
                 "content_type": self.headers.get("Content-Type"),
                 "authorization": self.headers.get("Authorization")}
        with state.lock:
            state.posts += 1
            failing = state.posts <= state.args.fail_posts
            first = state.posts == 1
        if form.get("frame") in state.args.refuse_frame:
            entry["status"] = 400
            self.answer(400, {"detail": "frame refused"})
        elif failing:
            entry["status"] = 503
            self.answer(503, {"detail": "down"}, [("Retry-After", "0")] if first else [])
        else:
            entry["status"] = 201
            self.answer(201, {"detail": "created"})
        state.log(entry)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--frames", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--token", default="standin-token")
    parser.add_argument("--page-size", type=int, default=2)
    parser.add_argument("--throttle-page", type=int, default=0)
    parser.add_argument("--retry-after", default="1")
    parser.add_argument("--hold-page", type=int, default=0)
    parser.add_argument("--held-file", default="")
    parser.add_argument("--fail-posts", type=int, default=0)
    parser.add_argument("--refuse-frame", action="append", default=[],
                        help="a frame (hex) whose every POST is answered 400")
    parser.add_argument("--port", type=int, default=0, help="the port to listen on (a restart takes the same)")
    args = parser.parse_args()
    Handler.state = State(args)
    server = ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.daemon_threads = True
    # The port is told once the server listens: a test waits for this file.
    with open(args.port_file + ".tmp", "w") as f:
        f.write(str(server.server_address[1]))
    os.rename(args.port_file + ".tmp", args.port_file)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
