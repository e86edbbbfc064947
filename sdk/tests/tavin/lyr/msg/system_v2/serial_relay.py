"""A serial line between a client and a server for the client layer's
tests: two pseudo-terminals whose masters it joins, so that the client
opens <client link> and the server <server link>. It frames its own
messages with crcmod's "x-25" FCS and writes them to the client's side on
command.

Usage: serial_relay.py <generated modules dir> <client link> <server link>
Prints "ready" once both links exist. Commands on standard input:
  unsolicited   an address-1 frame holding one SHUTTING_DOWN event
  stale <id>    once the client next writes, an address-0 frame answering
                GET_RUNNING_STATE <id> (RUNNING), ahead of the real answer
  quit
Each command is acknowledged with "done <command>".
"""
import os
import select
import sys
import time
import tty

sys.path.insert(0, sys.argv[1])

from serial_frames import frame  # noqa: E402
from tavin.pb.controlmessages.v1 import ControlMessages_pb2 as cm  # noqa: E402
from tavin.pb.controlmessages.v1 import Events_pb2 as ev  # noqa: E402


def unsolicited():
    message = cm.MessageBase()
    message.Events.add().Type = ev.SHUTTING_DOWN
    return frame(message.SerializeToString(), 1)


def stale(message_id):
    message = cm.MessageBase()
    message.Request.Id = message_id
    message.Request.Type = cm.GET_RUNNING_STATE
    message.Response.ResponseTo = message_id
    message.Response.Type = cm.GET_RUNNING_STATE
    payload = message.Response.Extensions[cm.GetRunningStateResponseMessage.GetRunningStateResponse]
    payload.State = 1
    payload.RecordingState = 0
    return frame(message.SerializeToString(), 0)


def link(path):
    master, slave = os.openpty()
    tty.setraw(master)
    tty.setraw(slave)
    temporary = path + ".new"
    os.symlink(os.ttyname(slave), temporary)
    os.replace(temporary, path)
    return master, slave


def main():
    client, _client_slave = link(sys.argv[2])
    server, _server_slave = link(sys.argv[3])
    print("ready", flush=True)
    armed = None
    deadline = time.monotonic() + 120
    while time.monotonic() < deadline:
        ready = select.select([client, server, sys.stdin], [], [], 0.05)[0]
        if client in ready:
            os.write(server, os.read(client, 4096))
            if armed is not None:
                os.write(client, armed)
                armed = None
        if server in ready:
            os.write(client, os.read(server, 4096))
        if sys.stdin in ready:
            words = sys.stdin.readline().split()
            if not words or words[0] == "quit":
                break
            if words[0] == "unsolicited":
                os.write(client, unsolicited())
            elif words[0] == "stale":
                armed = stale(int(words[1]))
            print("done " + words[0], flush=True)


main()
