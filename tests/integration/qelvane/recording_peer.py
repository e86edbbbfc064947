"""Records from a running system: sets a pipeline of a Timer into the
base-type writer plug-in, starts it, records for a while, stops, and reads
the recording directory back with its own parser of the length prefixes.

Usage: recording_peer.py <generated modules dir> <endpoint> <location> <seconds>
Prints one line per request ("<TYPE>: ok" or its errors), then
"directories <n>", "records <n>", "indexed <n>", "unindexed <n>",
"largest gap ms <n>" and "span ms <n>", then "done".
"""
import os
import struct
import sys
import time

sys.path.insert(0, sys.argv[1])
# The request peer of the examples, which this test runs as users would.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "examples"))

from pipeline_peer import Peer  # noqa: E402
from tavin.pb.container.v1 import BaseType_pb2  # noqa: E402
from tavin.pb.container.v1.coordinates import Time_pb2  # noqa: E402
from tavin.pb.container.v1 import IndexEntry_pb2  # noqa: E402
from tavin.pb.controlmessages.v1 import ControlMessages_pb2 as cm  # noqa: E402
from tavin.pb.controlmessages.v1 import Pipeline_pb2  # noqa: E402

ENDPOINT = sys.argv[2]
LOCATION = sys.argv[3]
SECONDS = float(sys.argv[4])
INTERVAL = 0.05
WRITER = "tavin::cmp::plg::diskio::file_writer::base_type_writer::Base_type_writer"


def timer_into_writer():
    pipeline = Pipeline_pb2.Pipeline()
    pipeline.Version = 3
    settings = pipeline.RecordingSettings
    settings.Name = "System V2 Pipeline"
    timer = settings.PipelineComponents.add(ComponentType="tavin::cmp::msg::Timer_component", Id=1, Name="timer")
    timer.Properties.add(Key="interval_duration").Values.add(StringValue=str(INTERVAL))
    timer.Properties.add(Key="output_message_type_id").Values.add(StringValue="base_type_safe")
    writer = settings.PipelineComponents.add(ComponentType=WRITER, Id=2, Name="writer")
    writer.Properties.add(Key="recording_location_directory").Values.add(StringValue=LOCATION)
    writer.Properties.add(Key="filename_stem").Values.add(StringValue="data")
    settings.PipelineComponentConnections.add(FromId=1, ToId=2, Order=0, ThreadMode=0, fromPipeId="output",
                                              toPipeId="input")
    return pipeline


def read_varint(data, at):
    value, shift = 0, 0
    while True:
        byte = data[at]
        at += 1
        value |= (byte & 0x7F) << shift
        if byte & 0x80 == 0:
            return value, at
        shift += 7


def stamp_of(coordinates):
    for coordinate in coordinates:
        if coordinate.HasExtension(Time_pb2.Time.coordinate):
            time_coordinate = coordinate.Extensions[Time_pb2.Time.coordinate]
            if time_coordinate.Source == Time_pb2.Time.Grabber and \
                    time_coordinate.Format == Time_pb2.Time.UtcEpoch:
                return time_coordinate.Stamp
    return None


def data_records(path):
    # A 4-byte little-endian length, then a BaseType.
    with open(path, "rb") as f:
        data = f.read()
    records, at = [], 0
    while at + 4 <= len(data):
        (length,) = struct.unpack("<I", data[at:at + 4])
        message = BaseType_pb2.BaseType()
        message.ParseFromString(data[at + 4:at + 4 + length])
        records.append((at, stamp_of(message.Coordinates)))
        at += 4 + length
    return records, at == len(data)


def index_entries(path):
    # A varint length, then an IndexEntry.
    with open(path, "rb") as f:
        data = f.read()
    entries, at = [], 0
    while at < len(data):
        length, at = read_varint(data, at)
        entry = IndexEntry_pb2.IndexEntry()
        entry.ParseFromString(data[at:at + length])
        entries.append((entry.Offset, stamp_of(entry.Coordinates)))
        at += length
    return entries


def main():
    peer = Peer(ENDPOINT)
    pipeline = timer_into_writer()
    peer.ask(cm.SET_PIPELINE, lambda request: request.Extensions[
        cm.SetPipelineRequestMessage.SetPipelineRequest].Pipeline.CopyFrom(pipeline))
    if peer.ask(cm.START_PIPELINE).Errors:
        print("done", flush=True)
        return
    peer.ask(cm.START_RECORDING)
    time.sleep(SECONDS)
    peer.ask(cm.STOP_RECORDING)
    peer.ask(cm.STOP_PIPELINE)

    directories = sorted(entry for entry in os.listdir(LOCATION) if os.path.isdir(os.path.join(LOCATION, entry)))
    print("directories %d" % len(directories), flush=True)
    records, entries, whole = [], [], True
    for directory in directories:
        stem = os.path.join(LOCATION, directory, "data")
        these, complete = data_records(stem + ".dat")
        whole = whole and complete
        records += these
        entries += index_entries(stem + ".idx")
    indexed = set(entries)
    stamps = sorted(stamp for _, stamp in records if stamp is not None)
    gaps = [later - earlier for earlier, later in zip(stamps, stamps[1:])]
    print("records %d" % len(records), flush=True)
    print("whole %d" % int(whole), flush=True)
    print("indexed %d" % len(entries), flush=True)
    print("unindexed %d" % sum(1 for record in records if record not in indexed), flush=True)
    print("largest gap ms %d" % (max(gaps) // 1000 if gaps else -1), flush=True)
    print("span ms %d" % ((stamps[-1] - stamps[0]) // 1000 if stamps else -1), flush=True)
    print("done", flush=True)
    peer.close()


if __name__ == "__main__":
    main()
