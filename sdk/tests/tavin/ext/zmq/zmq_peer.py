"""A ZeroMQ peer of the transport, built on Debian's python3-zmq and the
Python modules generated from the schema files.

Usage: zmq_peer.py <generated modules dir> <control|base> <role> <endpoint> [args]
  req  <timeout ms> <hex>...   one REQ socket per request; a request given as
                               "a,b,c" goes out as three frames; a frame
                               "big:<n>" is <n> zero bytes
  rep  <count>                 answer <count> requests with a Response built here
  sub  <count>                 receive <count> messages (subscribed to all)
  pull <count>                 receive <count> messages (bound)
  push <hex>...                send each message
  pub  <hex> <seconds>         publish the message every 20 ms
A socket that binds may be given "tcp://127.0.0.1:*": it prints "bound
<endpoint>" before "ready". Every received message is printed as "parts=<n> hex=<first part> valid=<0|1>
response=<0|1>"; a REQ that got nothing prints "none". Waits end after 10 s.
"""
import sys
import time

sys.path.insert(0, sys.argv[1])

import zmq  # noqa: E402
from tavin.pb.container.v1 import BaseType_pb2 as bt  # noqa: E402
from tavin.pb.controlmessages.v1 import ControlMessages_pb2 as cm  # noqa: E402

KIND = sys.argv[2]
ROLE = sys.argv[3]
ENDPOINT = sys.argv[4]
ARGS = sys.argv[5:]
WAIT_MS = 10000


def parse(data):
    message = cm.MessageBase() if KIND == "control" else bt.BaseType()
    try:
        message.ParseFromString(data)
    except Exception:  # noqa: BLE001
        return None
    return message if message.IsInitialized() else None


def describe(parts):
    message = parse(parts[0])
    response = int(KIND == "control" and message is not None and message.HasField("Response"))
    return "parts=%d hex=%s valid=%d response=%d" % (
        len(parts), parts[0].hex(), int(message is not None), response)


def frames(text):
    return [bytes(int(part[4:])) if part.startswith("big:") else bytes.fromhex(part)
            for part in text.split(",")]


def say(line):
    print(line, flush=True)


def bind(socket):
    socket.bind(ENDPOINT)
    say("bound " + socket.getsockopt_string(zmq.LAST_ENDPOINT))


def main():
    context = zmq.Context()
    if ROLE == "req":
        timeout = int(ARGS[0])
        for request in ARGS[1:]:
            socket = context.socket(zmq.REQ)
            socket.setsockopt(zmq.LINGER, 0)
            socket.setsockopt(zmq.RCVTIMEO, timeout)
            socket.connect(ENDPOINT)
            start = time.monotonic()
            socket.send_multipart(frames(request))
            try:
                reply = socket.recv_multipart()
                say(describe(reply) + " ms=%d" % int((time.monotonic() - start) * 1000))
            except zmq.Again:
                say("none")
            socket.close()
    elif ROLE in ("rep", "sub", "pull"):
        kinds = {"rep": zmq.REP, "sub": zmq.SUB, "pull": zmq.PULL}
        socket = context.socket(kinds[ROLE])
        socket.setsockopt(zmq.LINGER, 1000)
        socket.setsockopt(zmq.RCVTIMEO, WAIT_MS)
        if ROLE == "sub":
            socket.setsockopt(zmq.SUBSCRIBE, b"")
            socket.connect(ENDPOINT)
        else:
            bind(socket)
        say("ready")
        for _ in range(int(ARGS[0])):
            parts = socket.recv_multipart()
            say(describe(parts))
            if ROLE == "rep":
                request = parse(parts[0])
                answer = cm.MessageBase()
                answer.Response.ResponseTo = request.Request.Id
                answer.Response.Type = request.Request.Type
                data = answer.SerializeToString()
                socket.send(data)
                say("answer hex=%s" % data.hex())
        socket.close()
    elif ROLE == "push":
        socket = context.socket(zmq.PUSH)
        socket.setsockopt(zmq.LINGER, WAIT_MS)
        socket.connect(ENDPOINT)
        for message in ARGS:
            socket.send_multipart(frames(message))
        socket.close()
        say("sent")
    elif ROLE == "pub":
        socket = context.socket(zmq.PUB)
        socket.setsockopt(zmq.LINGER, 0)
        bind(socket)
        say("ready")
        end = time.monotonic() + float(ARGS[1])
        while time.monotonic() < end:
            socket.send_multipart(frames(ARGS[0]))
            time.sleep(0.02)
        socket.close()
    context.term()


main()
