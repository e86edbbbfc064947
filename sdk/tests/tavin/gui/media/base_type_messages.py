"""Wraps payload files into base-type messages, one message per file, for
the media player's tests; made with Python's protobuf from the schema.

Usage: base_type_messages.py MODULES OUT CODEC WIDTH HEIGHT PIXEL_FORMAT FILE...
  CODEC and PIXEL_FORMAT are schema enumerator names (H264, RAWVIDEO;
  YUV420P, BGR24), PIXEL_FORMAT "-" for none. OUT gets each message as a
  4-byte little-endian length and the serialized message.
"""
import struct
import sys

sys.path.insert(0, sys.argv[1])

from tavin.pb.container.v1 import BaseType_pb2  # noqa: E402
from tavin.pb.container.v1.data import Codec_pb2  # noqa: E402
from tavin.pb.container.v1.data import MediaCodecProperties_pb2 as media  # noqa: E402
from tavin.pb.container.v1.data import VideoCodecProperties_pb2 as video  # noqa: E402


def main():
    out, codec, width, height, pixel_format = sys.argv[2:7]
    with open(out, "wb") as sink:
        for path in sys.argv[7:]:
            message = BaseType_pb2.BaseType()
            message.SourceId = "camera"
            data = message.Data.add()
            data.Buffer = open(path, "rb").read()
            data.StreamIndices.append("0")
            data.Metadata.Codec.MajorType = Codec_pb2.Codec.MEDIA
            data.Metadata.Codec.MediaCodec = Codec_pb2.Codec.VIDEO
            properties = data.Metadata.Codec.Properties.Extensions[media.MediaCodecProperties.MediaProperties]
            properties.CodecId = media.MediaCodecProperties.MediaCodecId.Value("CODEC_ID_" + codec)
            size = properties.Extensions[video.VideoCodecProperties.VideoProperties]
            size.Width = int(width)
            size.Height = int(height)
            if pixel_format != "-":
                size.PixelFormat = video.VideoCodecProperties.PixelFormatType.Value("PIX_FMT_" + pixel_format)
            assert message.IsInitialized()
            payload = message.SerializeToString()
            sink.write(struct.pack("<I", len(payload)) + payload)


if __name__ == "__main__":
    main()
