"""A peer of the control protocol built with Python's protobuf module from
the same schema files, for checks of the C++ wire bytes.

Usage: python_peer.py <directory of the generated modules> <command> <file>
  decode <file>   parse the MessageBase in <file> with the checking parse and
                  print it in text format; exit 3 when the parse fails
  encode <file>   write a reply built here to <file>
"""
import sys

sys.path.insert(0, sys.argv[1])

from google.protobuf import message as pb_message  # noqa: E402
from google.protobuf import text_format  # noqa: E402
from google.protobuf.internal import api_implementation  # noqa: E402
from tavin.pb.controlmessages.v1 import ControlMessages_pb2 as cm  # noqa: E402
from tavin.pb.controlmessages.v1 import Events_pb2 as ev  # noqa: E402


def decode(path):
    data = open(path, "rb").read()
    message = cm.MessageBase()
    try:
        message.ParseFromString(data)
    except pb_message.DecodeError as error:
        print("refused:", error)
        return 3
    # The pure-Python parse does not check required fields by itself.
    if not message.IsInitialized():
        print("refused: missing", ", ".join(message.FindInitializationErrors()))
        return 3
    # Unknown values and fields must go out again as they came in.
    if message.SerializeToString() != data:
        print("re-serialised bytes differ")
        return 4
    sys.stdout.write(text_format.MessageToString(message))
    return 0


def encode(path):
    message = cm.MessageBase()
    message.Request.Id = 77
    message.Request.Type = cm.GET_RUNNING_STATE
    message.Response.ResponseTo = 77
    message.Response.Type = cm.GET_RUNNING_STATE
    message.Response.Errors.add().Description = "Recording disk missing"
    state = message.Response.Extensions[cm.GetRunningStateResponseMessage.GetRunningStateResponse]
    state.State = cm.GetRunningStateResponseMessage.RUNNINGSTATE_INITIALIZED
    state.RecordingState = cm.GetRunningStateResponseMessage.RECORDINGSTATE_PAUSED
    event = message.Events.add()
    event.Type = ev.CONNECTION_STATE
    event.ConnectionStateEvent.connectionState = ev.ConnectionStateEventMessage.LOST
    services = message.Request.Extensions[cm.DiscoverSystemsRequestMessage.DiscoverSystemRequest]
    services.hostname = "peer"
    open(path, "wb").write(message.SerializeToString())
    return 0


if __name__ == "__main__":
    if api_implementation.Type() != "python":
        sys.exit("expected the pure-Python protobuf implementation, got " + api_implementation.Type())
    command, path = sys.argv[2], sys.argv[3]
    sys.exit({"decode": decode, "encode": encode}[command](path))
