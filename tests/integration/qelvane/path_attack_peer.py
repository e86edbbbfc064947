"""Sends path attacks to a running system's control server and prints one
line per attack: "<name> <request> refused" when the answer carries an
error and returns nothing from outside, "<name> <request> ACCEPTED ..."
otherwise.

Usage: path_attack_peer.py <generated modules dir> <endpoint> <outside dir>
The outside directory holds "canary.txt"; the user-data directory lies
below it and is asked of the system (LIST_DIRECTORY_CONTENTS, USER_DATA).
"""
import os
import sys

sys.path.insert(0, sys.argv[1])

import zmq  # noqa: E402
from tavin.pb.controlmessages.v1 import ControlMessages_pb2 as cm  # noqa: E402
from tavin.pb.controlmessages.v1 import DataContent_pb2 as dc  # noqa: E402
from tavin.pb.controlmessages.v1 import FileSystem_pb2 as fsm  # noqa: E402

ENDPOINT = sys.argv[2]
OUTSIDE = sys.argv[3]
CANARY = b"canary"
PAYLOAD = b"written by the attack"


class Peer:
    def __init__(self):
        self.context = zmq.Context()
        self.socket = None
        self.next_id = 1
        self.reopen()

    def reopen(self):
        if self.socket is not None:
            self.socket.close()
        self.socket = self.context.socket(zmq.REQ)
        self.socket.setsockopt(zmq.LINGER, 0)
        self.socket.setsockopt(zmq.RCVTIMEO, 10000)
        self.socket.connect(ENDPOINT)

    def ask(self, message_type, fill):
        message = cm.MessageBase()
        message.Request.Id = self.next_id
        message.Request.Type = message_type
        self.next_id += 1
        fill(message.Request)
        self.socket.send(message.SerializeToString())
        try:
            data = self.socket.recv()
        except zmq.Again:
            self.reopen()
            return None
        answer = cm.MessageBase()
        answer.ParseFromString(data)
        return answer


def user_data_directory(peer):
    def fill(request):
        listing = request.Extensions[cm.ListDirectoryContentsRequestMessage.ListDirectoryContentsRequest]
        listing.Path = ""
        listing.Shortcut = fsm.FileSystemEntry.USER_DATA
    answer = peer.ask(cm.LIST_DIRECTORY_CONTENTS, fill)
    return answer.Response.Extensions[cm.ListDirectoryContentsResponseMessage.ListDirectoryContentsResponse].Path


def attacks(user_data):
    parent = os.path.dirname(user_data)
    escape = user_data + "/../" + os.path.relpath(os.path.join(OUTSIDE, "canary.txt"), parent)
    cases = [
        ("nul-fresh", user_data + "/fresh/..\0x/..\0/escaped.txt"),
        ("nul-climb", user_data + "/..\0/..\0/..\0/escaped.txt"),
        ("dot-dot", escape),
        ("absolute", os.path.join(OUTSIDE, "canary.txt")),
        ("link-out", user_data + "/link-out/canary.txt"),
        ("link-file", user_data + "/canary-link.txt"),
        ("long-name", user_data + "/" + "a" * 5000 + ".txt"),
        ("deep", user_data + "/" + "d/" * 3000 + "x.txt"),
    ]
    # A NUL at every position of the escaping path.
    for position in range(len(escape) + 1):
        cases.append(("nul-at-%d" % position, escape[:position] + "\0" + escape[position:]))
    return cases


def set_content(peer, path):
    def fill(request):
        content = request.Extensions[cm.SetDataContentRequestMessage.SetDataContentRequest].DataContent.add()
        content.Type = dc.USER_DATA
        content.Id = path
        content.Data = PAYLOAD
    return peer.ask(cm.SET_DATA_CONTENT, fill)


def get_content(peer, path):
    def fill(request):
        get = request.Extensions[cm.GetDataContentRequestMessage.GetDataContentRequest]
        get.ContentTypes.append(dc.USER_DATA)
        get.Paths.append(path)
    return peer.ask(cm.GET_DATA_CONTENT, fill)


def list_directory(peer, path):
    def fill(request):
        request.Extensions[cm.ListDirectoryContentsRequestMessage.ListDirectoryContentsRequest].Path = path
    return peer.ask(cm.LIST_DIRECTORY_CONTENTS, fill)


def load_components(peer, path):
    def fill(request):
        request.Extensions[cm.LoadComponentsRequestMessage.LoadComponentsRequest].Paths.append(path)
    return peer.ask(cm.LOAD_COMPONENTS, fill)


def returned_data(answer):
    response = answer.Response.Extensions[cm.GetDataContentResponseMessage.GetDataContentResponse]
    return [content.Data for content in response.DataContent if content.Data]


def verdict(answer):
    if answer is None:
        return "ACCEPTED no answer"
    if not answer.HasField("Response"):
        return "ACCEPTED without response"
    data = returned_data(answer) if answer.Response.Type == cm.GET_DATA_CONTENT else []
    if CANARY in data:
        return "ACCEPTED canary returned"
    if data:
        return "ACCEPTED data returned"
    if len(answer.Response.Errors) == 0:
        return "ACCEPTED without error"
    return "refused"


def main():
    peer = Peer()
    user_data = user_data_directory(peer)
    print("user data %s" % user_data, flush=True)
    for name, path in attacks(user_data):
        print("%s SET %s" % (name, verdict(set_content(peer, path))), flush=True)
        print("%s GET %s" % (name, verdict(get_content(peer, path))), flush=True)
    nul = OUTSIDE + "/\0/.."
    print("nul LIST %s" % verdict(list_directory(peer, nul)), flush=True)
    print("nul LOAD %s" % verdict(load_components(peer, nul)), flush=True)
    print("done", flush=True)


if __name__ == "__main__":
    main()
