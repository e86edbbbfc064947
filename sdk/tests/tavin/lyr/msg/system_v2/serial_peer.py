"""A client of the serial control link on a pseudo-terminal it makes
itself, framing with its own encoder and crcmod's "x-25" FCS.

Usage: serial_peer.py <generated modules dir> <link> <timeout ms> <answers> <step>...
The peer makes a pseudo-terminal pair, points <link> at its device (the
server opens the link), prints "ready", writes the steps, then reads
frames until <answers> answers came or the timeout passed, and prints
"done". Steps:
  ping:<id>             one framed PING in one write
  pings:<id>,<id>,...   framed PINGs, all in one write
Each frame read is printed as "answer address=<a> <summary>", a damaged
one as "damaged"; "none" when the timeout passed first. A summary is
space-separated key=value pairs.
"""
import os
import select
import sys
import time
import tty

sys.path.insert(0, sys.argv[1])

import crcmod.predefined  # noqa: E402
from tavin.pb.controlmessages.v1 import ControlMessages_pb2 as cm  # noqa: E402
from peer_messages import request, summary  # noqa: E402

LINK = sys.argv[2]
TIMEOUT = int(sys.argv[3]) / 1000.0
ANSWERS = int(sys.argv[4])
STEPS = sys.argv[5:]

FCS = crcmod.predefined.mkCrcFun("x-25")


def escape(data):
    out = bytearray()
    for b in data:
        if b in (0x7E, 0x7D):
            out += bytes((0x7D, b ^ 0x20))
        else:
            out.append(b)
    return bytes(out)


def frame(body, address=0):
    fcs = FCS(bytes((address, 0x10)) + body)
    return b"\x7e" + escape(bytes((address,))) + b"\x10" + escape(body + bytes((fcs & 0xFF, fcs >> 8))) + b"\x7e"


def unframe(raw):
    data = bytearray()
    escaped = False
    for b in raw:
        if b == 0x7D:
            escaped = True
        elif escaped:
            data.append(b ^ 0x20)
            escaped = False
        else:
            data.append(b)
    if len(data) < 4 or FCS(bytes(data[:-2])) != data[-2] | (data[-1] << 8):
        return None
    return data[0], bytes(data[2:-2])


def ping(message_id):
    return frame(request(cm.PING, message_id))


def main():
    master, slave = os.openpty()
    tty.setraw(master)
    tty.setraw(slave)
    temporary = LINK + ".new"
    os.symlink(os.ttyname(slave), temporary)
    os.replace(temporary, LINK)
    print("ready", flush=True)
    for step in STEPS:
        kind, _, value = step.partition(":")
        if kind == "ping":
            os.write(master, ping(int(value)))
        elif kind == "pings":
            os.write(master, b"".join(ping(int(v)) for v in value.split(",")))
    deadline = time.monotonic() + TIMEOUT
    received = b""
    answers = 0
    while answers < ANSWERS:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([master], [], [], left)[0]:
            print("none", flush=True)
            break
        received += os.read(master, 4096)
        while True:
            start = received.find(b"\x7e")
            if start < 0:
                received = b""
                break
            end = received.find(b"\x7e", start + 1)
            if end < 0:
                received = received[start:]
                break
            raw, received = received[start + 1:end], received[end:]
            if not raw:
                continue
            decoded = unframe(raw)
            if decoded is None:
                print("damaged", flush=True)
            else:
                print("answer address=%d %s" % (decoded[0], summary(decoded[1])), flush=True)
                answers += 1
    print("done", flush=True)


main()
