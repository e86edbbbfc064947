"""A fake system for the client layer's tests: a REP socket that answers
every request in place (the request kept, a bare response with ResponseTo
and Type of the request; GET_RUNNING_STATE with its state) and a PUB socket
for events, built on Debian's python3-zmq and the generated modules.

Usage: fake_system.py <generated modules dir>
Binds the REP socket to a free loopback port and the PUB socket to the
next one, as a system's control and events addresses are, and prints
"ready <control port>" once bound, then "request type=<t> id=<i>" for each
request taken. Commands on standard input, one per line:
  silent                 take no more requests
  answer                 take requests again
  running <state>        the State of later GET_RUNNING_STATE answers
  delay <type> <ms>      answer the next request of that type that late
  event <type> [state]   publish a message with that event (the state of a
                         NEW_PIPELINE_STATE event)
  quit
"""
import sys
import time

sys.path.insert(0, sys.argv[1])

import zmq  # noqa: E402
from tavin.pb.controlmessages.v1 import ControlMessages_pb2 as cm  # noqa: E402
from tavin.pb.controlmessages.v1 import Events_pb2 as ev  # noqa: E402

LOOPBACK = "tcp://127.0.0.1"


def answer(data, running_state):
    message = cm.MessageBase()
    message.ParseFromString(data)
    response = message.Response
    response.ResponseTo = message.Request.Id
    response.Type = message.Request.Type
    if message.Request.Type == cm.GET_RUNNING_STATE:
        payload = response.Extensions[cm.GetRunningStateResponseMessage.GetRunningStateResponse]
        payload.State = running_state
        payload.RecordingState = 0
    return message


def event_message(words):
    message = cm.MessageBase()
    event = message.Events.add()
    event.Type = int(words[0])
    if event.Type == ev.NEW_PIPELINE_STATE:
        event.NewPipelineStateEvent.State = int(words[1])
        event.NewPipelineStateEvent.RecordingState = 0
    return message.SerializeToString()


def bind_pair(context):
    """REP on a free port and PUB on the next, each kept once bound: a
    port taken in between only means another try."""
    for _ in range(100):
        rep = context.socket(zmq.REP)
        rep.setsockopt(zmq.LINGER, 0)
        port = rep.bind_to_random_port(LOOPBACK, max_port=65534)
        pub = context.socket(zmq.PUB)
        pub.setsockopt(zmq.LINGER, 0)
        try:
            pub.bind("%s:%d" % (LOOPBACK, port + 1))
            return rep, pub, port
        except zmq.ZMQError:
            pub.close()
            rep.close()
    raise RuntimeError("no free port pair")


def main():
    context = zmq.Context()
    rep, pub, port = bind_pair(context)
    print("ready %d" % port, flush=True)
    silent, running_state, delays = False, 0, {}
    deadline = time.monotonic() + 120
    while time.monotonic() < deadline:
        poller = zmq.Poller()
        poller.register(sys.stdin, zmq.POLLIN)
        if not silent:
            poller.register(rep, zmq.POLLIN)
        ready = dict(poller.poll(50))
        if ready.get(sys.stdin.fileno()) or ready.get(sys.stdin):
            words = sys.stdin.readline().split()
            if not words or words[0] == "quit":
                break
            if words[0] == "silent":
                silent = True
            elif words[0] == "answer":
                silent = False
            elif words[0] == "running":
                running_state = int(words[1])
            elif words[0] == "delay":
                delays[int(words[1])] = int(words[2])
            elif words[0] == "event":
                pub.send(event_message(words[1:]))
            print("done " + words[0], flush=True)
        if rep in ready:
            data = rep.recv()
            message = answer(data, running_state)
            print("request type=%d id=%d" % (message.Request.Type, message.Request.Id), flush=True)
            delay_ms = delays.pop(message.Request.Type, 0)
            if delay_ms:
                time.sleep(delay_ms / 1000.0)
            rep.send(message.SerializeToString())
    context.destroy(linger=0)


main()
