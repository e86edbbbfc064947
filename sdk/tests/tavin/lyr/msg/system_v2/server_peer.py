"""A client of the control-protocol server, built on Debian's python3-zmq
and the Python modules generated from the schema files.

Usage: server_peer.py <generated modules dir> <role> <endpoint> [args]
  ping <timeout ms> <id>...     one REQ socket; a PING built here per id
  raw <timeout ms> <frame>...   a fresh REQ socket per frame: hex bytes,
                                "big:<n>" (n zero bytes), or "events" (a
                                message holding one SHUTTING_DOWN event)
  type <timeout ms> <type> <id> a request of that type number
  crowd <n> <timeout ms>        n threads, each its own REQ, PING id 1000+i
  abandon <type>                send a request and close before the answer
  sub <seconds> <count>         SUB to everything; prints "ready" first
Each answer is printed as "answer <summary>" or "none"; each event as
"message <summary>". A summary is space-separated key=value pairs.
"""
import sys
import threading
import time

sys.path.insert(0, sys.argv[1])

import zmq  # noqa: E402
from tavin.pb.controlmessages.v1 import ControlMessages_pb2 as cm  # noqa: E402
from tavin.pb.controlmessages.v1 import Events_pb2 as ev  # noqa: E402
from peer_messages import request, summary  # noqa: E402

ROLE = sys.argv[2]
ENDPOINT = sys.argv[3]
ARGS = sys.argv[4:]


def req_socket(context, timeout_ms):
    socket = context.socket(zmq.REQ)
    socket.setsockopt(zmq.LINGER, 0)
    socket.setsockopt(zmq.RCVTIMEO, timeout_ms)
    socket.connect(ENDPOINT)
    return socket


def exchange(socket, data):
    socket.send(data)
    try:
        return socket.recv()
    except zmq.Again:
        return None


def frame(text):
    if text.startswith("big:"):
        return bytes(int(text[4:]))
    if text == "events":
        message = cm.MessageBase()
        message.Events.add().Type = ev.SHUTTING_DOWN
        return message.SerializeToString()
    return bytes.fromhex(text)


def main():
    context = zmq.Context()
    if ROLE == "ping":
        socket = req_socket(context, int(ARGS[0]))
        for message_id in ARGS[1:]:
            answer = exchange(socket, request(cm.PING, int(message_id)))
            print("none" if answer is None else "answer " + summary(answer), flush=True)
            if answer is None:
                socket.close()
                socket = req_socket(context, int(ARGS[0]))
    elif ROLE == "raw":
        for text in ARGS[1:]:
            socket = req_socket(context, int(ARGS[0]))
            answer = exchange(socket, frame(text))
            print("none" if answer is None else "answer " + summary(answer), flush=True)
            socket.close()
    elif ROLE == "type":
        socket = req_socket(context, int(ARGS[0]))
        answer = exchange(socket, request(int(ARGS[1]), int(ARGS[2])))
        print("none" if answer is None else "answer " + summary(answer), flush=True)
    elif ROLE == "crowd":
        count, timeout_ms = int(ARGS[0]), int(ARGS[1])
        results = [None] * count

        def ask(index):
            socket = req_socket(context, timeout_ms)
            answer = exchange(socket, request(cm.PING, 1000 + index))
            results[index] = None if answer is None else summary(answer)
            socket.close()

        threads = [threading.Thread(target=ask, args=(i,)) for i in range(count)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        for index, result in enumerate(results):
            print("crowd %d %s" % (1000 + index, result or "none"), flush=True)
    elif ROLE == "abandon":
        socket = req_socket(context, 100)
        socket.send(request(int(ARGS[0]), 1))
        socket.close()
        print("abandoned", flush=True)
    elif ROLE == "sub":
        socket = context.socket(zmq.SUB)
        socket.setsockopt(zmq.LINGER, 0)
        socket.setsockopt(zmq.SUBSCRIBE, b"")
        # The subscription goes out right behind the handshake.
        monitor = socket.get_monitor_socket(zmq.EVENT_HANDSHAKE_SUCCEEDED)
        socket.connect(ENDPOINT)
        connected = monitor.poll(10000)
        socket.disable_monitor()
        monitor.close()
        print("ready" if connected else "not connected", flush=True)
        deadline = time.monotonic() + float(ARGS[0])
        remaining = int(ARGS[1])
        while remaining > 0 and time.monotonic() < deadline:
            if socket.poll(50):
                print("message " + summary(socket.recv()), flush=True)
                remaining -= 1
    context.destroy(linger=0)


main()
