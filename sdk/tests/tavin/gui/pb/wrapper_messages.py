"""Messages for the wrapper tests, built with the protobuf project's Python
implementation from the schema files, and the check of the wrappers' JSON.

  wrapper_messages.py <generated modules> write <directory>
      writes base.bin (a BaseType) and control.bin (a MessageBase)
  wrapper_messages.py <generated modules> check <directory>
      reads base.json and control.json, turns each back into a message by
      the rules of the JSON form, and prints "equal" when both equal the
      messages built here
"""

import base64
import json
import os
import sys

sys.path.insert(0, sys.argv[1])

from google.protobuf import descriptor

from tavin.pb.container.v1 import BaseType_pb2
from tavin.pb.container.v1.coordinates import Coordinate_pb2, Time_pb2
from tavin.pb.container.v1.sensors import Sensor_pb2
from tavin.pb.controlmessages.v1 import ControlMessages_pb2, DataContent_pb2, Events_pb2

FD = descriptor.FieldDescriptor


def base_type():
    m = BaseType_pb2.BaseType()
    m.SourceId = "cam \u00e9"
    c = m.Coordinates.add()
    c.MyType = Coordinate_pb2.Coordinate.Time
    c.SystemCoordinate = True
    t = c.Extensions[Time_pb2.Time.coordinate]
    t.Source = Time_pb2.Time.Grabber
    t.Stamp = 1700000000123456
    t.Format = Time_pb2.Time.UtcEpoch
    d = m.Data.add()
    d.DataId = "frame"
    d.Buffer = b"abc"
    d.StreamIndices.extend(["0", "7"])
    s = m.Sensors.add()
    s.Name = "temp"
    s.Structure = Sensor_pb2.Sensor.SCALAR
    s.Data = Sensor_pb2.Sensor.INTEGER
    s.IntValue.extend([1, -2, 3])
    s.LongValue.append(-9007199254740993)
    s.UnsignedLongValue.append(18446744073709551615)
    s.UnsignedIntValue.append(4294967295)
    s.DoubleValue.append(2.5)
    s.FloatValue.append(0.25)
    s.StrValue.extend(["a", "\u00fc"])
    return m


def control_message():
    m = ControlMessages_pb2.MessageBase()
    r = m.Response
    r.ResponseTo = 7
    r.Type = ControlMessages_pb2.GET_DATA_CONTENT
    content = r.Extensions[ControlMessages_pb2.GetDataContentResponseMessage.GetDataContentResponse]
    entry = content.DataContent.add()
    entry.Type = DataContent_pb2.PROJECTION_SETUP
    entry.Data = b"{}"
    entry.Id = "setup-1"
    e = m.Events.add()
    e.Type = Events_pb2.NEW_PIPELINE_STATE
    e.NewPipelineStateEvent.State = Events_pb2.NewPipelineStateEventMessage.RUNNINGSTATE_RUNNING
    e.NewPipelineStateEvent.RecordingState = Events_pb2.NewPipelineStateEventMessage.RECORDINGSTATE_STOPPED
    return m


def scalar(field, value):
    if field.type == FD.TYPE_BYTES:
        return base64.b64decode(value)
    if field.type in (FD.TYPE_UINT64, FD.TYPE_FIXED64) and value < 0:
        return value + (1 << 64)  # written as its signed bit pattern
    return value


def fill(message, obj):
    """Our JSON form: fields by name, extensions by full name."""
    for key, value in obj.items():
        field = message.DESCRIPTOR.fields_by_name.get(key)
        if field is None:
            field = message.Extensions._FindExtensionByName(key)
            target = message.Extensions
        else:
            target = None
        if field.label == FD.LABEL_REPEATED:
            container = target[field] if target is not None else getattr(message, key)
            for item in value:
                if field.type == FD.TYPE_MESSAGE:
                    fill(container.add(), item)
                else:
                    container.append(scalar(field, item))
        elif field.type == FD.TYPE_MESSAGE:
            fill(target[field] if target is not None else getattr(message, key), value)
        elif target is not None:
            target[field] = scalar(field, value)
        else:
            setattr(message, key, scalar(field, value))


def main():
    directory = sys.argv[3]
    built = {"base": base_type(), "control": control_message()}
    if sys.argv[2] == "write":
        for name, message in built.items():
            with open(os.path.join(directory, name + ".bin"), "wb") as f:
                f.write(message.SerializeToString())
        return
    for name, message in built.items():
        with open(os.path.join(directory, name + ".json"), encoding="utf-8") as f:
            parsed = type(message)()
            fill(parsed, json.load(f))
        if parsed != message:
            print(name, "differs:", parsed)
            return
    print("equal")


if __name__ == "__main__":
    main()
