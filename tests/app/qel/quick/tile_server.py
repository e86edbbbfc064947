"""A map tile server for the map tests, on 127.0.0.1 at a port the kernel
picks: every "/<z>/<x>/<y>.png" is a 256x256 PNG made here (a colour from
the tile's numbers, a darker border), every request path is appended to
the log file. Prints the port on its first line, then serves until killed.

    tile_server.py LOG_FILE
"""
import http.server
import re
import struct
import sys
import zlib

TILE = re.compile(r"^/(\d+)/(\d+)/(\d+)\.png$")


def png(z, x, y):
    base = ((x * 53 + z * 17) % 120 + 100, (y * 37 + z * 29) % 120 + 100, 200)
    edge = tuple(c // 2 for c in base)
    rows = []
    for r in range(256):
        line = bytearray(b"\x00")
        for c in range(256):
            line += bytes(edge if r < 2 or c < 2 else base)
        rows.append(bytes(line))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", 256, 256, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(b"".join(rows), 6)) + chunk(b"IEND", b""))


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(sys.argv[1], "a") as log:
            log.write(self.path + "\n")
        match = TILE.match(self.path)
        if not match:
            self.send_error(404)
            return
        body = png(*(int(g) for g in match.groups()))
        self.send_response(200)
        self.send_header("Content-Type", "image/png")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        try:
            self.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError):
            pass  # the map dropped a tile it no longer needs

    def log_message(self, *args):
        pass


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # a client gone mid-answer is no fault of the map


server = Server(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
