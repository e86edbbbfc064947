"""Sets, starts and stops a pipeline on a running qelvane.

Usage: PYTHONPATH=build/gen/python /usr/bin/python3 examples/pipeline_peer.py \
           tcp://127.0.0.1:12345 [PIPELINE_FILE]

Without a pipeline file it sends a pipeline of one gate component. Needs
Debian's python3-zmq and python3-protobuf and the modules generated from
the schema files (build/gen/python).
"""
import struct
import sys

import zmq
from tavin.pb.controlmessages.v1 import ControlMessages_pb2 as cm
from tavin.pb.controlmessages.v1 import Events_pb2 as ev
from tavin.pb.controlmessages.v1 import Pipeline_pb2

# A server answers one request at a time; another client's request that
# gets no answer holds it for up to 5 s first.
TIMEOUT_MS = 15000
STATE_NAMES = {0: "NO_PIPELINE", 1: "RUNNING", 2: "INITIALIZED", 3: "STOPPED"}


def read_pipeline_file(path):
    # A 4-byte little-endian length, then the serialized pipeline.
    with open(path, "rb") as f:
        data = f.read()
    (length,) = struct.unpack("<I", data[:4])
    pipeline = Pipeline_pb2.Pipeline()
    pipeline.ParseFromString(data[4:4 + length])
    return pipeline


def gate_pipeline():
    pipeline = Pipeline_pb2.Pipeline()
    pipeline.Version = 3
    settings = pipeline.RecordingSettings
    settings.Name = "System V2 Pipeline"
    settings.PipelineInputPipes.add(Id=1, Name="in")
    settings.PipelineComponents.add(ComponentType="tavin::cmp::msg::Gate_component", Id=2, Name="gate")
    settings.PipelineOutputPipes.add(Id=3, Name="out")
    settings.PipelineComponentConnections.add(FromId=1, ToId=2, Order=0, ThreadMode=1, toPipeId="data")
    settings.PipelineComponentConnections.add(FromId=2, ToId=3, Order=1, ThreadMode=2, fromPipeId="output")
    return pipeline


class Peer:
    def __init__(self, control_url):
        self.context = zmq.Context()
        self.requests = self.context.socket(zmq.REQ)
        self.requests.setsockopt(zmq.LINGER, 0)
        self.requests.setsockopt(zmq.RCVTIMEO, TIMEOUT_MS)
        self.requests.connect(control_url)
        # Events come from the control port plus one.
        scheme_host, port = control_url.rsplit(":", 1)
        self.events = self.context.socket(zmq.SUB)
        self.events.setsockopt(zmq.LINGER, 0)
        self.events.setsockopt(zmq.SUBSCRIBE, b"")
        # A subscriber misses what is published before its subscription
        # reaches the server: wait until the connection is up, as the
        # subscription goes out right behind the handshake.
        monitor = self.events.get_monitor_socket(zmq.EVENT_HANDSHAKE_SUCCEEDED)
        self.events.connect("%s:%d" % (scheme_host, int(port) + 1))
        subscribed = monitor.poll(TIMEOUT_MS)
        self.events.disable_monitor()
        monitor.close()
        if not subscribed:
            raise RuntimeError("no connection to the events port")
        self.next_id = 1

    def ask(self, message_type, fill=None):
        message = cm.MessageBase()
        message.Request.Id = self.next_id
        message.Request.Type = message_type
        self.next_id += 1
        if fill:
            fill(message.Request)
        self.requests.send(message.SerializeToString())
        answer = cm.MessageBase()
        answer.ParseFromString(self.requests.recv())  # zmq.Again after TIMEOUT_MS
        errors = [error.Description for error in answer.Response.Errors]
        print("%s: %s" % (cm.MessageType.Name(message_type), "; ".join(errors) or "ok"), flush=True)
        return answer.Response

    def wait_for_state(self, state):
        # NEW_PIPELINE_STATE events until the wanted state, or the timeout.
        while self.events.poll(TIMEOUT_MS):
            message = cm.MessageBase()
            message.ParseFromString(self.events.recv())
            for event in message.Events:
                if event.Type == ev.NEW_PIPELINE_STATE:
                    seen = event.NewPipelineStateEvent.State
                    print("event NEW_PIPELINE_STATE %s" % STATE_NAMES[seen], flush=True)
                    if seen == state:
                        return True
        return False

    def close(self):
        self.context.destroy(linger=0)


def main():
    peer = Peer(sys.argv[1])
    pipeline = read_pipeline_file(sys.argv[2]) if len(sys.argv) > 2 else gate_pipeline()
    try:
        peer.ask(cm.PING)
        guid = peer.ask(cm.GET_SYSTEM_GUID).Extensions[cm.GetSystemGuidResponseMessage.GetSystemGuidResponse].guid
        print("system guid: %s" % guid, flush=True)

        def set_pipeline(request):
            request.Extensions[cm.SetPipelineRequestMessage.SetPipelineRequest].Pipeline.CopyFrom(pipeline)

        peer.ask(cm.SET_PIPELINE, set_pipeline)
        peer.ask(cm.START_PIPELINE)
        peer.wait_for_state(1)
        state = peer.ask(cm.GET_RUNNING_STATE).Extensions[cm.GetRunningStateResponseMessage.GetRunningStateResponse]
        print("running state: %s" % STATE_NAMES[state.State], flush=True)
        peer.ask(cm.STOP_PIPELINE)
        peer.wait_for_state(3)
    finally:
        peer.close()


if __name__ == "__main__":
    main()
