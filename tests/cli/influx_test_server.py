#!/usr/bin/env python3
"""A stand-in for InfluxDB's write endpoint, for the writer's tests.

    influx_test_server.py PORT_FILE LINES_FILE [--limit BYTES] [--token TOKEN] [--answer FILE]
                          [--unparsable TEXT]

Listens on a free port of 127.0.0.1 (written to PORT_FILE once it listens) and answers
POST /write and /api/v2/write: 413 for a body longer than BYTES (read whole first, as
InfluxDB does), 401 when the Authorization header is not "Token TOKEN", the status
written in the answer FILE when there is one (e.g. 503), 400 naming every line that holds
TEXT and storing nothing (as InfluxDB 2.x refuses a body with a line it cannot parse),
and otherwise 204, appending the body's lines to LINES_FILE.
"""
import argparse
import http.server
import json
import os


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("port_file")
    parser.add_argument("lines_file")
    parser.add_argument("--limit", type=int, default=0)
    parser.add_argument("--token", default="")
    parser.add_argument("--answer", default="")
    parser.add_argument("--unparsable", default="")
    options = parser.parse_args()

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def answer(self, status, message=""):
            body = json.dumps({"error": message}).encode() if message else b""
            self.send_response(status)
            self.send_header("Content-Length", str(len(body)))
            if body:
                self.send_header("Content-Type", "application/json")
            self.end_headers()
            self.wfile.write(body)

        def do_POST(self):
            body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
            if not self.path.startswith(("/write?", "/api/v2/write?")):
                return self.answer(404, "not found")
            if options.token and self.headers.get("Authorization") != "Token " + options.token:
                return self.answer(401, "authorization failed")
            if options.answer and os.path.exists(options.answer):
                with open(options.answer) as f:
                    status = int(f.read().strip() or "204")
                if status != 204:
                    return self.answer(status, "the test server answers %d" % status)
            if options.limit and len(body) > options.limit:
                return self.answer(413, "Request Entity Too Large")
            if options.unparsable:
                bad = [line for line in body.decode().split("\n") if options.unparsable in line]
                if bad:
                    message = "\n".join("unable to parse '%s': invalid field format" % line for line in bad)
                    body = json.dumps({"code": "invalid", "message": message}).encode()
                    self.send_response(400)
                    self.send_header("Content-Length", str(len(body)))
                    self.end_headers()
                    return self.wfile.write(body)
            with open(options.lines_file, "ab") as f:
                f.write(body)
            self.answer(204)

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    with open(options.port_file + ".part", "w") as f:
        f.write(str(server.server_address[1]))
    os.rename(options.port_file + ".part", options.port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
