"""Writes recording files with Python's protobuf module, as an independent
peer of the C++ readers.

  recording_peer.py write <stem> <stamp>...   one envelope per stamp in
                                              <stem>.dat and <stem>.idx; a
                                              stamp "pts:<n>" gives an entry
                                              whose only time is a Pts one
"""
import struct
import sys

from google.protobuf.internal.encoder import _VarintBytes
from tavin.pb.container.v1 import BaseType_pb2, IndexEntry_pb2
from tavin.pb.container.v1.coordinates import Coordinate_pb2, Time_pb2

Time = Time_pb2.Time


def add_time(coordinates, stamp, time_format):
    coordinate = coordinates.add()
    coordinate.MyType = 101
    time = coordinate.Extensions[Time.coordinate]
    time.Source = Time.Grabber
    time.Stamp = stamp
    time.Format = time_format


def write(stem, stamps):
    with open(stem + ".dat", "wb") as data, open(stem + ".idx", "wb") as index:
        offset = 0
        for text in stamps:
            time_format = Time.UtcEpoch
            if text.startswith("pts:"):
                time_format = Time.Pts
                text = text[4:]
            stamp = int(text)
            message = BaseType_pb2.BaseType(SourceId="python")
            add_time(message.Coordinates, stamp, time_format)
            body = message.SerializeToString()
            data.write(struct.pack("<I", len(body)) + body)
            entry = IndexEntry_pb2.IndexEntry(Offset=offset, Length=len(body))
            add_time(entry.Coordinates, stamp, time_format)
            entry_body = entry.SerializeToString()
            index.write(_VarintBytes(len(entry_body)) + entry_body)
            offset += 4 + len(body)


if __name__ == "__main__":
    if sys.argv[1] == "write":
        write(sys.argv[2], sys.argv[3:])
    else:
        sys.exit("unknown mode")
