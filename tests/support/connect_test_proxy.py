#!/usr/bin/python3
"""HTTP CONNECT proxy for the update checker's tests.

Listens on 127.0.0.1 only, on a free port that it writes to --port-file once it is
ready, and appends one JSON line per request ({"method": ..., "target": ...}) to --log.
CONNECT host:port is answered according to --mode:
  tunnel  connects to the target, answers "200 Connection established" and relays bytes
          both ways until either side closes; only targets on 127.0.0.1 are reached,
          others get 403
  drop    answers "200 Connection established" and closes the connection at once
Any other method gets 405.
"""

import argparse
import json
import select
import socket
import socketserver
import threading

from test_server_port import announce_port

# A tunnel on which nothing moves for this long is closed.
IDLE_SECONDS = 60
MAX_REQUEST_HEAD = 65536


class ConnectHandler(socketserver.BaseRequestHandler):
    def handle(self):
        client = self.request
        head, rest = self.read_head(client)
        if head is None:
            return

        request_line = head.split(b"\r\n", 1)[0].decode("latin-1")
        parts = request_line.split()
        method = parts[0] if parts else ""
        target = parts[1] if len(parts) > 1 else ""
        self.log(method, target)

        if method != "CONNECT":
            client.sendall(b"HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n")
            return

        if self.server.mode == "drop":
            client.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
            return

        host, _, port = target.rpartition(":")
        if host != "127.0.0.1" or not port.isdigit():
            client.sendall(b"HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n")
            return

        try:
            upstream = socket.create_connection((host, int(port)), timeout=10)
        except OSError:
            client.sendall(b"HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n")
            return

        with upstream:
            upstream.settimeout(None)
            client.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
            if rest:
                upstream.sendall(rest)
            self.relay(client, upstream)

    @staticmethod
    def read_head(client):
        data = b""
        while b"\r\n\r\n" not in data:
            if len(data) > MAX_REQUEST_HEAD:
                return None, b""
            chunk = client.recv(4096)
            if not chunk:
                return None, b""
            data += chunk
        head, rest = data.split(b"\r\n\r\n", 1)
        return head, rest

    @staticmethod
    def relay(client, upstream):
        peers = {client: upstream, upstream: client}
        while True:
            readable, _, _ = select.select(list(peers), [], [], IDLE_SECONDS)
            if not readable:
                return
            for side in readable:
                try:
                    data = side.recv(65536)
                    if not data:
                        return
                    peers[side].sendall(data)
                except OSError:
                    return

    def log(self, method, target):
        server = self.server
        with server.log_lock:
            with open(server.log_path, "a", encoding="utf-8") as log:
                log.write(json.dumps({"method": method, "target": target}) + "\n")


class ConnectProxy(socketserver.ThreadingTCPServer):
    daemon_threads = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mode", choices=["tunnel", "drop"], required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--port-file", required=True)
    args = parser.parse_args()

    server = ConnectProxy(("127.0.0.1", 0), ConnectHandler)
    server.mode = args.mode
    server.log_path = args.log
    server.log_lock = threading.Lock()

    announce_port(args.port_file, server.server_address[1])

    server.serve_forever()


if __name__ == "__main__":
    main()
