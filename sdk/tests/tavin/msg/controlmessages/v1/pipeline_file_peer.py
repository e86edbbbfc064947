"""Writes and reads pipeline files with Python's protobuf module, as an
independent peer of the C++ reader and writer.

  pipeline_file_peer.py write <path>   writes the sample pipeline
  pipeline_file_peer.py read <path>    prints the pipeline in text form
"""
import struct
import sys

from google.protobuf import text_format
from tavin.pb.controlmessages.v1 import Pipeline_pb2


def sample():
    pipeline = Pipeline_pb2.Pipeline()
    pipeline.Version = 3
    settings = pipeline.RecordingSettings
    settings.Name = "System V2 Pipeline"
    settings.PipelineInputPipes.add(Id=1, Name="in")
    component = settings.PipelineComponents.add(
        ComponentType="tavin::cmp::msg::Gate_component", Id=2, Name="gate")
    component.Properties.add(Key="open").Values.add(StringValue="true")
    settings.PipelineOutputPipes.add(Id=3, Name="out")
    settings.PipelineComponentConnections.add(
        FromId=1, ToId=2, Order=0, ThreadMode=1, toPipeId="in")
    settings.PipelineComponentConnections.add(
        FromId=2, ToId=3, Order=1, ThreadMode=2, fromPipeId="out")
    return pipeline


def main():
    mode, path = sys.argv[1], sys.argv[2]
    if mode == "write":
        body = sample().SerializeToString()
        with open(path, "wb") as f:
            f.write(struct.pack("<I", len(body)) + body)
    else:
        with open(path, "rb") as f:
            data = f.read()
        (length,) = struct.unpack("<I", data[:4])
        if len(data) != 4 + length:
            sys.exit("file is %d bytes, record %d" % (len(data), 4 + length))
        pipeline = Pipeline_pb2.Pipeline()
        pipeline.ParseFromString(data[4:])
        sys.stdout.write(text_format.MessageToString(pipeline))


if __name__ == "__main__":
    main()
