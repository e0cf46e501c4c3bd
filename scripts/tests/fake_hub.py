#!/usr/bin/python3
"""A model hub on a loopback address, for the tests of scripts/models.

It serves the folders under --root as repositories ("<root>/<owner>/<name>/")
in the hub's address layout, over HTTPS with a certificate of the test's:

  /api/models/<owner>/<name>/revision/<rev>   {"sha": commit, "siblings": [...]}
  /<owner>/<name>/resolve/<rev>/<file>        a file kept in git: 200 with its
                                              git blob id as the ETag; a large
                                              (LFS) file: 302 to /storage/<sha256>
                                              with the object id as the linked
                                              ETag and its size
  /storage/<sha256>                           the bytes, with an ETag of its own

Both kinds of answer honour "Range: bytes=N-". Faults are set by the test:
cut_once (a file's first answer stops after a fraction of its bytes and the
connection closes; with down_after_cut every later request gets 503) and corrupt (one byte of a file is served flipped, under
the true digest). Every request is recorded in `requests`.

Run as a program it prints its port and serves until killed.
"""

import argparse
import hashlib
import http.server
import json
import os
import ssl
import sys
import threading
import urllib.parse

COMMIT = "0123456789abcdef0123456789abcdef01234567"
LFS_THRESHOLD = 10_000  # bytes; larger files, and every .safetensors, are LFS objects


def git_blob_id(data):
    return hashlib.sha1(b"blob %d\0" % len(data) + data).hexdigest()


class FakeHub:
    def __init__(self, root, cert, key):
        self.root = root
        self.requests = []  # (path, range header or None)
        # Faults, by "<owner>/<name>/<file>".
        self.cut_once = {}  # -> fraction of its bytes sent before the cut
        self.corrupt = set()  # served with one byte flipped
        self.down_after_cut = False  # after a cut, answer every request with 503
        self.down = False
        self.lock = threading.Lock()
        hub = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def do_GET(self):
                hub.handle(self)

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        self.server.socket = context.wrap_socket(self.server.socket, server_side=True)
        self.server.daemon_threads = True
        self.port = self.server.server_address[1]
        self.url = f"https://127.0.0.1:{self.port}"
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)

    def start(self):
        self.thread.start()
        return self

    def stop(self):
        self.server.shutdown()
        self.server.server_close()

    # --- content -------------------------------------------------------------

    def files(self, repo):
        base = os.path.join(self.root, repo)
        out = []
        for folder, _, names in os.walk(base):
            for n in names:
                out.append(os.path.relpath(os.path.join(folder, n), base))
        return sorted(out)

    def content(self, repo, name):
        path = os.path.join(self.root, repo, name)
        if not os.path.isfile(path):
            return None
        with open(path, "rb") as f:
            return f.read()

    @staticmethod
    def is_lfs(name, data):
        return name.endswith(".safetensors") or len(data) > LFS_THRESHOLD

    def find_object(self, digest):
        for owner in os.listdir(self.root):
            for repo_name in os.listdir(os.path.join(self.root, owner)):
                repo = f"{owner}/{repo_name}"
                for name in self.files(repo):
                    data = self.content(repo, name)
                    if hashlib.sha256(data).hexdigest() == digest:
                        return f"{repo}/{name}", data
        return None, None

    # --- answers -------------------------------------------------------------

    def handle(self, h):
        path = urllib.parse.urlsplit(h.path).path
        with self.lock:
            self.requests.append((path, h.headers.get("Range")))
        if self.down:
            return self.reply(h, 503, b"Service Unavailable")
        parts = [urllib.parse.unquote(p) for p in path.strip("/").split("/")]
        if len(parts) >= 6 and parts[:2] == ["api", "models"] and parts[4] == "revision":
            repo = f"{parts[2]}/{parts[3]}"
            if not os.path.isdir(os.path.join(self.root, repo)):
                return self.reply(h, 404, b'{"error":"Repository not found"}')
            body = json.dumps({"id": repo, "sha": COMMIT,
                               "siblings": [{"rfilename": n} for n in self.files(repo)]})
            return self.reply(h, 200, body.encode(), {"Content-Type": "application/json"})
        if len(parts) >= 5 and parts[2] == "resolve":
            repo, name = f"{parts[0]}/{parts[1]}", "/".join(parts[4:])
            data = self.content(repo, name)
            if data is None:
                return self.reply(h, 404, b"Entry not found", {"X-Error-Code": "EntryNotFound"})
            common = {"X-Repo-Commit": COMMIT}
            if self.is_lfs(name, data):
                digest = hashlib.sha256(data).hexdigest()
                common.update({"Location": f"/storage/{digest}",
                               "X-Linked-Etag": f'"{digest}"',
                               "X-Linked-Size": str(len(data)),
                               "ETag": f'"{digest}"'})
                return self.reply(h, 302, b"", common)
            common["ETag"] = f'"{git_blob_id(data)}"'
            return self.serve(h, f"{repo}/{name}", data, common)
        if len(parts) == 2 and parts[0] == "storage":
            key, data = self.find_object(parts[1])
            if data is None:
                return self.reply(h, 404, b"NoSuchKey")
            # A storage host's ETag is its own, not the file's digest.
            return self.serve(h, key, data, {"ETag": '"storage-object-1"'})
        return self.reply(h, 404, b"not found")

    def serve(self, h, key, data, headers):
        if key in self.corrupt:
            data = bytes([data[0] ^ 0x01]) + data[1:]
        start = 0
        wanted = h.headers.get("Range")
        status = 200
        if wanted and wanted.startswith("bytes=") and wanted.endswith("-"):
            start = int(wanted[6:-1])
            if start >= len(data):
                return self.reply(h, 416, b"", {**headers,
                                                "Content-Range": f"bytes */{len(data)}"})
            status = 206
            headers = {**headers,
                       "Content-Range": f"bytes {start}-{len(data) - 1}/{len(data)}"}
        body = data[start:]
        with self.lock:
            fraction = self.cut_once.pop(key, None)
        if fraction is not None:
            cut = int(len(data) * fraction) - start
            h.send_response(status)
            for k, v in headers.items():
                h.send_header(k, v)
            h.send_header("Content-Length", str(len(body)))
            h.send_header("Accept-Ranges", "bytes")
            h.end_headers()
            h.wfile.write(body[:cut])
            h.wfile.flush()
            self.down = self.down_after_cut
            h.close_connection = True
            h.connection.shutdown(2)
            return None
        return self.reply(h, status, body, {**headers, "Accept-Ranges": "bytes"})

    @staticmethod
    def reply(h, status, body, headers=None):
        h.send_response(status)
        for k, v in (headers or {}).items():
            h.send_header(k, v)
        h.send_header("Content-Length", str(len(body)))
        h.end_headers()
        h.wfile.write(body)
        return None


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--root", required=True)
    p.add_argument("--cert", required=True)
    p.add_argument("--key", required=True)
    args = p.parse_args()
    hub = FakeHub(args.root, args.cert, args.key).start()
    print(hub.port, flush=True)
    try:
        hub.thread.join()
    except KeyboardInterrupt:
        pass
    sys.exit(0)


if __name__ == "__main__":
    main()
