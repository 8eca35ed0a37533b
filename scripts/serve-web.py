#!/usr/bin/python3
"""Serves the browser build's site on 127.0.0.1, compressed with gzip for browsers that take it.

Usage: serve-web.py PORT SITE_DIR   (port 0 takes a free one; the first line printed names the URL)
"""
import gzip
import http.server
import os
import sys

# Pictures that are compressed already gain nothing.
COMPRESSED_TYPES = ("text/", "application/wasm", "application/javascript")


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".js": "text/javascript",
        ".wasm": "application/wasm",
    }
    # Each file is compressed once, and again only when it changes.
    cache = {}

    def end_headers(self):
        # A rebuilt site is seen at the next reload.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        kind = self.guess_type(path)
        wants_gzip = "gzip" in self.headers.get("Accept-Encoding", "")
        if not (wants_gzip and os.path.isfile(path) and kind.startswith(COMPRESSED_TYPES)):
            return super().send_head()
        if self.path.endswith("/") is False and os.path.isdir(self.translate_path(self.path)):
            return super().send_head()  # the redirect to the folder's URL
        stamp = os.stat(path).st_mtime_ns
        cached = self.cache.get(path)
        if cached is None or cached[0] != stamp:
            with open(path, "rb") as f:
                cached = (stamp, gzip.compress(f.read(), compresslevel=9, mtime=0))
            self.cache[path] = cached
        body = cached[1]
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        return _Body(body)

    def log_message(self, format, *args):
        pass


class _Body:
    """What send_head returns: copyfile reads it and then it is closed."""

    def __init__(self, data):
        self.data = data

    def read(self, size=-1):
        data, self.data = self.data, b""
        return data

    def close(self):
        pass


def main():
    port, site = int(sys.argv[1]), sys.argv[2]
    handler = lambda *args: Handler(*args, directory=site)
    with http.server.ThreadingHTTPServer(("127.0.0.1", port), handler) as server:
        print(f"Open http://127.0.0.1:{server.server_address[1]}/ (Ctrl+C stops the server)",
              flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass


if __name__ == "__main__":
    main()
