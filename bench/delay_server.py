#!/usr/bin/env python3
"""Serves a folder on 127.0.0.1 and holds back every answer by a fixed delay.

This machine's kernel has no netem, so round trips are added here: each
request waits DELAY_MS in its own thread before it is answered, the way a
distant server would, while other requests go on at the same time.

    delay_server.py PORT FOLDER [--delay-ms MS] [--tls CERT KEY]

Clients that reuse connections are answered without Nagle's delay (otherwise
every answer after the first waits for the peer's delayed ACK, about 40 ms)
and many may connect at once (the default backlog of 5 stalls parallel
clients). An HTTP/1.1 request keeps its connection unless it asks to close; an
HTTP/1.0 request keeps it only when it says "Connection: keep-alive", and the
answer says which of the two happened.
"""
import argparse
import functools
import http.server
import ssl
import time


class DelayedHandler(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    disable_nagle_algorithm = True
    delay_seconds = 0.0

    def log_message(self, *args):
        pass

    def do_GET(self):
        self.hold_back()
        super().do_GET()

    def do_HEAD(self):
        self.hold_back()
        super().do_HEAD()

    def hold_back(self):
        if self.delay_seconds > 0:
            time.sleep(self.delay_seconds)
        self.connection_header_sent = False

    def send_header(self, keyword, value):
        if keyword.lower() == "connection":
            self.connection_header_sent = True
        super().send_header(keyword, value)

    def end_headers(self):
        # An HTTP/1.0 client takes a connection as closed after the answer
        # unless told otherwise: say so either way, and tell any client when
        # the connection ends with this answer.
        if not getattr(self, "connection_header_sent", False):
            if self.request_version == "HTTP/1.0":
                super().send_header("Connection", "close" if self.close_connection else "keep-alive")
            elif self.close_connection:
                super().send_header("Connection", "close")
        super().end_headers()


class BusyServer(http.server.ThreadingHTTPServer):
    request_queue_size = 1024
    daemon_threads = True


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("port", type=int)
    parser.add_argument("folder")
    parser.add_argument("--delay-ms", type=float, default=0.0)
    parser.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"))
    args = parser.parse_args()

    handler = functools.partial(DelayedHandler, directory=args.folder)
    DelayedHandler.delay_seconds = args.delay_ms / 1000.0
    server = BusyServer(("127.0.0.1", args.port), handler)
    if args.tls:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(*args.tls)
        # The handshake waits for the first read, in the request's own thread,
        # so one slow handshake never holds up the accepting loop.
        server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
    server.serve_forever()


if __name__ == "__main__":
    main()
