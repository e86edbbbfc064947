"""The check of a base-type message built in QML by the script libraries.

  script_messages.py <generated modules> <json file>
      turns our JSON form back into a BaseType with the protobuf project's
      Python implementation and prints "equal" when it equals the message
      built here, else the difference
"""

import json
import sys

sys.path.insert(0, sys.argv[1])

from google.protobuf import descriptor

from tavin.pb.container.v1 import BaseType_pb2
from tavin.pb.container.v1.commands import Command_pb2, PTZ_pb2
from tavin.pb.container.v1.units import Unit_pb2

FD = descriptor.FieldDescriptor


def expected():
    m = BaseType_pb2.BaseType()
    m.SourceId = "QEL PTZ Controller"
    c = m.Commands.add()
    c.MyType = Command_pb2.Command.PTZ
    ptz = c.Extensions[PTZ_pb2.PTZ.ptzCommand]
    ptz.Id = "p1"
    ptz.Stop = True
    lens = ptz.Lens.add()
    lens.Action = PTZ_pb2.Lens.ZOOM_TELE
    lens.Quantity = 0.5
    lens.Offset = PTZ_pb2.Lens.ABSOLUTE_OFFSET
    lens.Units.UnitValue = Unit_pb2.Unit.Normalized
    ptz.Preset.add().Value = 4
    ptz.Preset.add().Value = 7
    s = m.Sensors.add()
    s.Name = "temp"
    s.StrValue.extend(["a", "b"])
    return m


def fill(message, obj):
    """Our JSON form: fields by name, extensions by full name."""
    for key, value in obj.items():
        field = message.DESCRIPTOR.fields_by_name.get(key)
        target = None
        if field is None:
            field = message.Extensions._FindExtensionByName(key)
            target = message.Extensions
        if field.label == FD.LABEL_REPEATED:
            container = target[field] if target is not None else getattr(message, key)
            for item in value:
                if field.type == FD.TYPE_MESSAGE:
                    fill(container.add(), item)
                else:
                    container.append(item)
        elif field.type == FD.TYPE_MESSAGE:
            fill(target[field] if target is not None else getattr(message, key), value)
        elif target is not None:
            target[field] = value
        else:
            setattr(message, key, value)


with open(sys.argv[2], encoding="utf-8") as f:
    parsed = BaseType_pb2.BaseType()
    fill(parsed, json.load(f))
print("equal" if parsed == expected() and parsed.IsInitialized() else "differs:\n" + str(parsed))
