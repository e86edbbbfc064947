"""The check of a base-type message built in QML by the script libraries.

  script_messages.py <generated modules> <json file>
      turns our JSON form back into a BaseType with the protobuf project's
      Python implementation and prints "equal" when it equals the message
      built here, else the difference
"""

import json
import os
import sys

sys.path.insert(0, sys.argv[1])
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "pb"))

from wrapper_messages import fill

from tavin.pb.container.v1 import BaseType_pb2
from tavin.pb.container.v1.commands import Command_pb2, PTZ_pb2
from tavin.pb.container.v1.units import Unit_pb2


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


with open(sys.argv[2], encoding="utf-8") as f:
    parsed = BaseType_pb2.BaseType()
    fill(parsed, json.load(f))
print("equal" if parsed == expected() and parsed.IsInitialized() else "differs:\n" + str(parsed))
