"""A network writer for the receiver tests: a PUB socket bound to a free
loopback port, publishing one base-type message per frame.

Usage: network_writer_peer.py <gen/python dir>
Prints "ready <endpoint>" once bound.

Until the first command it publishes SourceId "warm" every 20 ms, so the
test sees when its subscriber has joined. Commands on standard input:
  send <hz> <count> <garbage>   publish SourceIds "0".."count-1" at that
                                rate, with a frame that is no message
                                before each one when garbage is 1; then
                                print "sent"
  quit
"""
import select
import sys
import time

sys.path.insert(0, sys.argv[1])

import zmq  # noqa: E402
from tavin.pb.container.v1 import BaseType_pb2 as bt  # noqa: E402



def frame(source_id):
    message = bt.BaseType()
    message.SourceId = source_id
    return message.SerializeToString()


def say(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


def main():
    context = zmq.Context()
    socket = context.socket(zmq.PUB)
    socket.setsockopt(zmq.LINGER, 0)
    socket.bind("tcp://127.0.0.1:*")
    say("ready " + socket.getsockopt_string(zmq.LAST_ENDPOINT))
    deadline = time.monotonic() + 60
    warming = True
    while time.monotonic() < deadline:
        readable, _, _ = select.select([sys.stdin], [], [], 0.02 if warming else 1)
        if not readable:
            if warming:
                socket.send(frame("warm"))
            continue
        # No more "warm" after the first command: one still coming after the
        # last numbered frame could push that frame out of a full queue.
        warming = False
        words = sys.stdin.readline().split()
        if not words or words[0] == "quit":
            break
        if words[0] == "send":
            period = 1.0 / float(words[1])
            start = time.monotonic()
            for i in range(int(words[2])):
                if words[3] == "1":
                    socket.send(b"\xff\xfe no message")
                socket.send(frame(str(i)))
                pause = start + (i + 1) * period - time.monotonic()
                if pause > 0:
                    time.sleep(pause)
            say("sent")
    socket.close()
    context.term()


main()
