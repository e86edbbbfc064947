"""Keeps a control server busy: several REQ sockets, each with one request
of a type that no node answers, so the server waits out the request's
timeout before it answers and takes the next request. Each socket asks
again as soon as it has its answer, until "stop" comes on standard input.

Usage: busy_server_peer.py <generated modules dir> <endpoint> <type name> <sockets>

The sockets connect before the server binds (they keep retrying), so
their requests are waiting when it starts. Prints "asking" once every
socket has its request queued, then "answered <socket> <seconds>" for each
answer (those under way at "stop" included), and "stopped" when it ends.
"""
import sys
import time

sys.path.insert(0, sys.argv[1])

import zmq  # noqa: E402
from tavin.pb.controlmessages.v1 import ControlMessages_pb2 as cm  # noqa: E402

ENDPOINT = sys.argv[2]
TYPE = cm.MessageType.Value(sys.argv[3])
SOCKETS = int(sys.argv[4])

context = zmq.Context()
poller = zmq.Poller()
poller.register(sys.stdin.fileno(), zmq.POLLIN)
sockets = []
sent_at = {}
next_id = 1


def ask(socket):
    global next_id
    message = cm.MessageBase()
    message.Request.Id = next_id
    message.Request.Type = TYPE
    next_id += 1
    socket.send(message.SerializeToString())
    sent_at[socket] = time.monotonic()


for _ in range(SOCKETS):
    socket = context.socket(zmq.REQ)
    socket.setsockopt(zmq.LINGER, 0)
    # Connect within a few milliseconds of the server's bind.
    socket.setsockopt(zmq.RECONNECT_IVL, 5)
    socket.connect(ENDPOINT)
    poller.register(socket, zmq.POLLIN)
    sockets.append(socket)
    ask(socket)
print("asking", flush=True)

# Bounded: a test that forgets to stop the peer does not keep it forever.
deadline = time.monotonic() + 120
running = True
while running and time.monotonic() < deadline:
    for item, _ in poller.poll(1000):
        if item == sys.stdin.fileno():
            line = sys.stdin.readline()
            if not line or line.strip() == "stop":
                running = False
            continue
        item.recv()
        print("answered %d %.2f" % (sockets.index(item), time.monotonic() - sent_at.pop(item)), flush=True)
        if running:
            ask(item)

# The requests under way when "stop" came are waited out too (each takes
# the server's timeout), so that every answer is reported.
poller.unregister(sys.stdin.fileno())
deadline = time.monotonic() + 15
while sent_at and time.monotonic() < deadline:
    for item, _ in poller.poll(1000):
        item.recv()
        print("answered %d %.2f" % (sockets.index(item), time.monotonic() - sent_at.pop(item)), flush=True)

for socket in sockets:
    socket.close()
context.term()
print("stopped", flush=True)
