"""Builds the wire-check fixtures with the protobuf project's own Python
implementation and writes each as <name>.py.bin into the given directory.

Usage: wire_fixtures.py <directory of generated _pb2 modules> <output directory>
Run with PROTOCOL_BUFFERS_PYTHON_IMPLEMENTATION=python so that the encoder
is the pure-Python one, independent of the C++ library under test.
"""

import os
import sys

sys.path.insert(0, sys.argv[1])
out = sys.argv[2]

from google.protobuf.internal import api_implementation

if api_implementation.Type() != "python":
    sys.exit("not the pure-Python protobuf implementation: " + api_implementation.Type())

from tavin.pb.container.v1 import BaseType_pb2, IndexEntry_pb2
from tavin.pb.container.v1.attributes import Attribute_pb2
from tavin.pb.container.v1.commands import Command_pb2, PTZ_pb2
from tavin.pb.container.v1.coordinates import Coordinate_pb2, Geographic_pb2, Time_pb2
from tavin.pb.container.v1.data import (AudioCodecProperties_pb2, Codec_pb2, MediaCodecProperties_pb2,
                                        RozaridCodecProperties_pb2, VideoCodecProperties_pb2)
from tavin.pb.container.v1.encryption import Encryption_pb2
from tavin.pb.container.v1.events import Event_pb2
from tavin.pb.container.v1.sensors import Sensor_pb2
from tavin.pb.container.v1.units import Unit_pb2
from tavin.pb.projection import Imagery_pb2, Setup_pb2
from tavin.pb.projection.photometric import Mask_pb2, VignettingCorrection_pb2
from tavin.pb.projection.spatial import Orientation_pb2
from tavin.pb.projection.spatial.rotation import Euler_pb2

BINARY = bytes(range(256))


def time_coordinate(coordinate, stamp):
    coordinate.MyType = Coordinate_pb2.Coordinate.Time
    t = coordinate.Extensions[Time_pb2.Time.coordinate]
    t.Source = Time_pb2.Time.Grabber
    t.Stamp = stamp
    t.Format = Time_pb2.Time.UtcEpoch


def video_envelope():
    m = BaseType_pb2.BaseType()
    m.SourceId = "camera \u00e9 1"
    time_coordinate(m.Coordinates.add(), 1700000000123456)
    geo = m.Coordinates.add()
    geo.MyType = Coordinate_pb2.Coordinate.Geographic
    geo.SystemCoordinate = True
    a = geo.Attributes.add()
    a.type = Attribute_pb2.Attribute.GENERIC
    g = a.Extensions[Attribute_pb2.GenericAttributeMessage.GenericAttribute]
    g.Key = "lane"
    g.Value = "2"
    p = geo.Extensions[Geographic_pb2.Geographic.coordinate]
    p.Y = 52.0907
    p.X = 5.1214
    p.Z = -3.5
    p.Yaw = 359.9
    p.EPSG = "4326"
    p.Time = 18446744073709551615
    d = m.Data.add()
    d.DataId = "frame"
    d.Buffer = BINARY
    time_coordinate(d.Coordinates.add(), 42)
    d.StreamIndices.append("0")
    d.StreamIndices.append("7")
    codec = d.Metadata.Codec
    codec.MajorType = Codec_pb2.Codec.MEDIA
    codec.MediaCodec = Codec_pb2.Codec.VIDEO
    media = codec.Properties.Extensions[MediaCodecProperties_pb2.MediaCodecProperties.MediaProperties]
    media.CodecId = MediaCodecProperties_pb2.MediaCodecProperties.CODEC_ID_HEVC
    media.ExtraData = b"\x00\x00\x00\x01\x40"
    media.CodecTag = -1
    video = media.Extensions[VideoCodecProperties_pb2.VideoCodecProperties.VideoProperties]
    video.PixelFormat = VideoCodecProperties_pb2.VideoCodecProperties.PIX_FMT_NONE
    video.Width = 1920
    video.Height = 1080
    video.IsKeyFrame = True
    for i in range(2):
        image = video.MultiImage.add()
        image.StreamIndex = str(i)
        image.Width = 960
        image.Height = 1080
        image.Stride = 1024
        image.Offset = i * 1024 * 1080
    video.LineStride = 2048
    d.Metadata.TimeBase.numerator = 1
    d.Metadata.TimeBase.denominator = 90000
    d.Metadata.FrameRate = 29.97
    d.Attributes.add().type = Attribute_pb2.Attribute.IDENTIFIER
    return m


def mixed_envelope():
    m = BaseType_pb2.BaseType()
    m.SourceId = "QEL PTZ Controller"
    c = m.Commands.add()
    c.CommandId = "c1"
    c.MyType = Command_pb2.Command.PTZ
    ptz = c.Extensions[PTZ_pb2.PTZ.ptzCommand]
    ptz.Id = "head"
    o = ptz.Orientation.add()
    o.MyOrientation = PTZ_pb2.Orientation.LEFT
    o.Units.UnitValue = Unit_pb2.Unit.Normalized
    o.Quantity = 0.25
    o.Offset = PTZ_pb2.Orientation.RELATIVE_OFFSET
    lens = ptz.Lens.add()
    lens.Action = PTZ_pb2.Lens.ZOOM
    lens.Quantity = -2
    ptz.Preset.add().Value = -5
    ptz.Stop = False
    ptz.ButtonIdPressed.extend(["RESET", "RESET", "STORE"])
    info = m.SystemInfo.add()
    info.CpuUsage = 12.5
    disk = info.DiskSpaceInfo.add()
    disk.Path = "/var/rec"
    disk.Available = 1 << 40
    disk.Capacity = 2 << 40
    disk.Free = (1 << 40) + 7
    cpu = info.Cpu.add()
    cpu.Label = "cpu"
    cpu.Processing = 99.5
    cpu.Cores.add().Cores.add().Label = "core 0"
    gpu = info.Gpu.add()
    gpu.Memory = 0.0
    e = m.Events.add()
    e.Type = Event_pb2.Event.GENERIC
    e.Attributes.add().type = Attribute_pb2.Attribute.HeatAttribute
    e.Extensions[Event_pb2.GenericEventMessage.GenericEvent].Type = "door"
    s = m.Sensors.add()
    s.Name = "mixed"
    s.Units.UnitValue = Unit_pb2.Unit.G
    s.Structure = Sensor_pb2.Sensor.MATRIX
    s.Data = Sensor_pb2.Sensor.INTEGER
    s.StrValue.append("")
    s.IntValue.extend([-1, 0, 2147483647])
    s.DoubleValue.extend([0.1, -0.0, 1e300])
    s.FloatValue.extend([0.1, -3.25])
    s.LongValue.extend([-9223372036854775808])
    s.UnsignedIntValue.extend([4294967295])
    s.UnsignedLongValue.extend([18446744073709551615, 0])
    s.Dimension.extend([2, 3])
    enc = m.Encryptions.add()
    enc.sourceid = "remote"
    enc.Type = Encryption_pb2.Encryption.ENC_EVP
    evp = enc.Extensions[Encryption_pb2.EVP_Encryption.encryption]
    evp.data = BINARY[::-1]
    evp.iv = bytes(16)
    evp.ek = b"\xff" * 256
    sat = m.Gps.add().almanac.satellites.add()
    sat.snr = 41.0
    sat.prn = 12
    m.Gps.add()
    d = m.Data.add()
    d.Metadata.Codec.MajorType = Codec_pb2.Codec.MEDIA
    d.Metadata.Codec.MediaCodec = Codec_pb2.Codec.AUDIO
    media = d.Metadata.Codec.Properties.Extensions[MediaCodecProperties_pb2.MediaCodecProperties.MediaProperties]
    audio = media.Extensions[AudioCodecProperties_pb2.AudioCodecProperties.AudioProperties]
    audio.SampleRate = 48000
    audio.Channels = 2
    audio.SampleFormat = AudioCodecProperties_pb2.AudioCodecProperties.SAMPLE_FMT_NONE
    raw = m.Data.add().Metadata.Codec
    raw.MajorType = Codec_pb2.Codec.MEDIA
    raw.Properties.MyType = raw.Properties.ROZARID
    rozarid = raw.Properties.Extensions[RozaridCodecProperties_pb2.RozaridCodecProperties.RozaridProperties]
    rozarid.Stippled = True
    rozarid.DataFormat = 3
    rozarid.ImageInfo.arulGainAdjust.extend([1, 2])
    rozarid.ImageInfo.ulShutter.append(1000)
    rozarid.Resolution = 12
    rozarid.Rows = 480
    rozarid.Columns = 640
    rozarid.Border.uiTopRows = -2
    rozarid.StippledFormat = rozarid.ROZARID_STIPPLED_FORCE_QUADLET
    text = m.Data.add()
    text.Buffer = "temp \u00b0C".encode()
    text.Metadata.Codec.MajorType = Codec_pb2.Codec.TEXT
    text.Metadata.Codec.TextEncoding = Codec_pb2.Codec.ASCII
    return m


def index_entry():
    m = IndexEntry_pb2.IndexEntry()
    m.Offset = 1 << 33
    m.Length = 4096
    time_coordinate(m.Coordinates.add(), 1700000000000000)
    time_coordinate(m.DataCoordinates.add().Coordinates.add(), 5)
    m.Data.add().DataId = "d"
    return m


def setup():
    m = Setup_pb2.Setup()
    m.version.major_version = 1
    m.version.minor_version = 0
    m.version.update_version = 4294967295
    m.uid = bytes(range(16))
    m.metadata.name = "hall"
    m.metadata.date.seconds = 1700000000
    m.metadata.date.nanos = 500000000
    x = m.extrinsics.add()
    x.uid = b"\x10" * 16
    x.position.x = 1
    x.orientation.dynamic = True
    x.orientation.rotation_type = Orientation_pb2.Orientation.EULER
    x.orientation.euler.order = Euler_pb2.ZYX
    x.orientation.euler.yaw = 90
    x.orientation.euler.pitch = -0.0
    x.orientation.euler.roll = 0
    i = m.intrinsics.add()
    i.projection = 3
    i.fov.value = 90
    i.fov.dynamic = True
    i.distortion.panotools.a = 0.01
    i.offset.x = -0.5
    ph = m.photometrics.add()
    ph.mask.mask_type = Mask_pb2.Mask.RADIAL
    ph.mask.radial.c2 = 0.5
    ph.mask.radial.offset.y = 0.25
    ph.vignetting_correction.vignettingcorrection_type = VignettingCorrection_pb2.VignettingCorrection.FLATFIELD
    ph.vignetting_correction.flatfield.image_plane.width = 1
    ph.vignetting_correction.flatfield.imagery = b"\x20" * 16
    cam = m.cameras.add()
    cam.uid = b"\x30" * 16
    cam.metadata.name = "north"
    cam.source = "?sink=output&name=North"
    cam.intrinsic = i.uid
    cam.imagery = b"\x20" * 16
    cam.source_type = cam.Pipeline
    v = m.views.add()
    v.camera = cam.uid
    v.image_plane.height = 0.5
    sc = m.scenes.add()
    sc.views.extend([b"\x40" * 16, b""])
    sc.size.width = 1920
    sc.aspect_ratio = 1.0
    im = m.imageries.add()
    im.imagery_type = Imagery_pb2.Imagery.EMBEDDED
    getattr(im, "extern").uri = "a.png"
    im.embedded.type = "png"
    im.embedded.data = BINARY[:8]
    return m


for name, build in [("video_envelope", video_envelope), ("mixed_envelope", mixed_envelope),
                    ("index_entry", index_entry), ("setup", setup)]:
    with open(os.path.join(out, name + ".py.bin"), "wb") as f:
        f.write(build().SerializePartialToString())
