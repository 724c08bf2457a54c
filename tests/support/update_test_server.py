#!/usr/bin/python3
"""HTTP server for the update checker's tests.

Listens on 127.0.0.1 only, on a free port that it writes to --port-file once it is
ready. Answers GET requests from a JSON routes file that is read again for every
request, so a test can change the answers while the server runs, and appends one
JSON line per request (path and headers) to --log. With --certificate and --key
(PEM files) it serves https instead of plain http.

A route, keyed by the request path without its query:
  status          status code (default 200)
  body            body as text (UTF-8), or
  body_file       path of a file whose bytes are the body
  headers         extra response headers, e.g. {"Location": "/elsewhere"}
  content_length  announced Content-Length; -1 sends none (default: the body's length)
  stall_after     bytes of the body sent before stalling (default: no stall)
  stall_seconds   how long to stall (default 60)
  bare_headers    true: no Server and Date headers, so the route's headers come first
Unknown paths get 404.
"""

import argparse
import json
import ssl
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from test_server_port import announce_port


class UpdateTestHandler(BaseHTTPRequestHandler):
    # HTTP/1.0: the connection closes after each answer, so a body shorter than its
    # Content-Length reaches the client as a truncated transfer.
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def do_GET(self):
        server = self.server
        with server.log_lock:
            with open(server.log_path, "a", encoding="utf-8") as log:
                log.write(json.dumps({"method": "GET", "path": self.path,
                                      "headers": dict(self.headers.items())}) + "\n")

        try:
            with open(server.routes_path, "r", encoding="utf-8") as routes_file:
                routes = json.load(routes_file)
        except (OSError, ValueError):
            routes = {}

        route = routes.get(self.path.split("?", 1)[0])
        if route is None:
            route = {"status": 404, "body": "not found"}

        if "body_file" in route:
            with open(route["body_file"], "rb") as body_file:
                body = body_file.read()
        else:
            body = route.get("body", "").encode("utf-8")

        if route.get("bare_headers", False):
            self.send_response_only(route.get("status", 200))
        else:
            self.send_response(route.get("status", 200))
        for name, value in route.get("headers", {}).items():
            self.send_header(name, value)
        length = route.get("content_length", len(body))
        if length >= 0:
            self.send_header("Content-Length", str(length))
        self.end_headers()

        stall_after = route.get("stall_after")
        if stall_after is None:
            self.wfile.write(body)
            return

        self.wfile.write(body[:stall_after])
        self.wfile.flush()
        time.sleep(route.get("stall_seconds", 60))
        self.wfile.write(body[stall_after:])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--routes", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--certificate")
    parser.add_argument("--key")
    args = parser.parse_args()

    server = ThreadingHTTPServer(("127.0.0.1", 0), UpdateTestHandler)
    server.daemon_threads = True
    server.routes_path = args.routes
    server.log_path = args.log
    server.log_lock = threading.Lock()

    if args.certificate:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.certificate, args.key)
        # The handshake then happens on the first read, in the request's own thread, so a
        # client that never completes it holds up no other request.
        server.socket = context.wrap_socket(server.socket, server_side=True,
                                            do_handshake_on_connect=False)

    announce_port(args.port_file, server.server_address[1])

    server.serve_forever()


if __name__ == "__main__":
    main()
