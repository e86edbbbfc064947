"""A network reader for the sink tests: a PULL socket bound to the
endpoint, taking one base-type message per frame.

Usage: network_reader_peer.py <gen/python dir> <endpoint> <count>

The endpoint may name port "*": prints "ready <port>" once bound, then the SourceId of each of the first <count>
frames on a line of its own ("invalid" for a frame that is no complete
message), then "done". Gives up after 20 s.
"""
import sys

sys.path.insert(0, sys.argv[1])

import zmq  # noqa: E402
from tavin.pb.container.v1 import BaseType_pb2 as bt  # noqa: E402


def say(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


def main():
    endpoint, count = sys.argv[2], int(sys.argv[3])
    context = zmq.Context()
    socket = context.socket(zmq.PULL)
    socket.setsockopt(zmq.LINGER, 0)
    socket.setsockopt(zmq.IPV6, 1)
    socket.setsockopt(zmq.RCVTIMEO, 20000)
    socket.bind(endpoint)
    say("ready " + socket.getsockopt_string(zmq.LAST_ENDPOINT).rsplit(":", 1)[1])
    try:
        for _ in range(count):
            frames = socket.recv_multipart()
            message = bt.BaseType()
            message.ParseFromString(frames[0])
            whole = len(frames) == 1 and message.IsInitialized()
            say(message.SourceId if whole else "invalid")
    except zmq.Again:
        pass
    say("done")
    socket.close()
    context.term()


main()
