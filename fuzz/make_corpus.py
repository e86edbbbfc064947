#!/usr/bin/python3
"""Writes the seed corpora of the fuzz targets (fuzz/corpus/<target>/) from
valid inputs: the texts the unit tests use, and messages, frames, pipeline
files, recordings and envelopes built here with Python's protobuf module (on
modules protoc generates from proto/ into a temporary directory) and the
openssl command line. The seeds are small on purpose: the fuzzer grows its
own corpus from them.

Run with Debian's Python: /usr/bin/python3 fuzz/make_corpus.py
Seeds are named by their content's hash, so a run adds what is new and
keeps what is there, regression inputs included.
"""

import glob
import hashlib
import os
import re
import struct
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CORPUS = os.path.join(ROOT, "fuzz", "corpus")
KEY = os.path.join(ROOT, "fuzz", "data", "envelope_key.pem")


def generate_modules(out):
    protos = sorted(glob.glob(os.path.join(ROOT, "proto", "**", "*.proto"), recursive=True))
    subprocess.run(["protoc", "-I", os.path.join(ROOT, "proto"), "--python_out", out] + protos, check=True,
                   stderr=subprocess.DEVNULL)
    sys.path.insert(0, out)


def seed(target, data):
    if isinstance(data, str):
        data = data.encode()
    directory = os.path.join(CORPUS, target)
    os.makedirs(directory, exist_ok=True)
    name = hashlib.sha1(data).hexdigest()
    with open(os.path.join(directory, name), "wb") as f:
        f.write(data)


def raw_strings(test_file):
    """The C++ raw string literals of a test file, adjacent ones joined."""
    text = open(os.path.join(ROOT, test_file), encoding="utf-8").read()
    joined = re.sub(r'\)"\s*R"\(', "", text)
    return re.findall(r'R"\((.*?)\)"', joined, re.S)


def quoted_strings(test_file, pattern):
    text = open(os.path.join(ROOT, test_file), encoding="utf-8").read()
    return [s for s in re.findall(r'"((?:[^"\\\n]|\\.)*)"', text) if re.search(pattern, s)]


# --- texts ------------------------------------------------------------------

def base64_seeds():
    for text in ["", "Zg==", "Zm8=", "Zm9v", "Zm9vYg==", "Zm9vYmE=", "Zm9vYmFy", "AP/+AQ==", "YWJj", "QQ==", "QUI="]:
        seed("base64", text)


def json_seeds():
    texts = raw_strings("sdk/tests/tavin/pb/json_test.cpp") + ["{}"]
    for text in texts:
        for selector in range(4):
            seed("json", bytes([selector]) + text.encode())


def uri_seeds():
    texts = set()
    for test in ["sdk/tests/tavin/util/uri_parser_test.cpp", "sdk/tests/tavin/lyr/resource_query_test.cpp"]:
        texts.update(quoted_strings(test, r"://|^\?|^tavin:|%[0-9A-Fa-f]{2}"))
    texts.update(["tcp://*:12345", "com:///dev/ttyACM0", "tavin:/pipe?name=Out", "?sink=output&name=System Status",
                  "?sink=VCAM A&grabber=cam1&playback=&streams=0,1", "tcp://user:pw@host:1/p?a=1&b=%3D#frag"])
    for text in sorted(texts):
        seed("uri", text.encode().decode("unicode_escape").encode("utf-8", "surrogateescape"))


# --- control messages -------------------------------------------------------

def gate_pipeline(cm):
    pipeline = cm.Pipeline_pb2.Pipeline()
    pipeline.Version = 3
    settings = pipeline.RecordingSettings
    settings.Name = "System V2 Pipeline"
    settings.PipelineInputPipes.add(Id=1, Name="in")
    gate = settings.PipelineComponents.add(Id=2, ComponentType="tavin::cmp::msg::Gate_component")
    gate.Name = "gate"
    settings.PipelineOutputPipes.add(Id=3, Name="out")
    settings.PipelineComponentConnections.add(FromId=1, ToId=2, Order=0, ThreadMode=0, toPipeId="data")
    settings.PipelineComponentConnections.add(FromId=2, ToId=3, Order=0, ThreadMode=0, fromPipeId="output")
    return pipeline


def control_requests(cm):
    """Requests of every type, bare and with the payloads clients send."""
    Messages = cm.ControlMessages_pb2
    requests = []
    for number, value in enumerate(Messages.MessageType.values()):
        m = Messages.MessageBase()
        m.Request.Id = number + 1
        m.Request.Type = value
        requests.append(m)

    def request(type_name, extension, fill):
        m = Messages.MessageBase()
        m.Request.Id = 500 + len(requests)
        m.Request.Type = Messages.MessageType.Value(type_name)
        fill(m.Request.Extensions[extension])
        requests.append(m)

    request("SET_PIPELINE", Messages.SetPipelineRequestMessage.SetPipelineRequest,
            lambda e: e.Pipeline.CopyFrom(gate_pipeline(cm)))
    request("GET_DATA_CONTENT", Messages.GetDataContentRequestMessage.GetDataContentRequest,
            lambda e: (e.ContentTypes.append(5), e.Paths.append("notes.txt")))
    request("SET_DATA_CONTENT", Messages.SetDataContentRequestMessage.SetDataContentRequest,
            lambda e: e.DataContent.add(Type=5, Id="notes.txt", Data=b"text"))
    request("LIST_DIRECTORY_CONTENTS", Messages.ListDirectoryContentsRequestMessage.ListDirectoryContentsRequest,
            lambda e: setattr(e, "Path", "."))
    request("DISCOVER_SYSTEMS", Messages.DiscoverSystemsRequestMessage.DiscoverSystemRequest,
            lambda e: (setattr(e, "hostname", "host"), e.services.add(url="tcp://*:5556", protocol=7)))
    for name, ext in [("GET_COMPONENT_PROPERTY_VALUES", "GetComponentPropertyValuesRequest"),
                      ("SET_COMPONENT_PROPERTY_VALUE", "SetComponentPropertyValueRequest")]:
        holder = next((getattr(Messages, n) for n in dir(Messages)
                       if hasattr(getattr(Messages, n), ext)), None)
        if holder is not None:
            request(name, getattr(holder, ext), lambda e: None)
    return requests


def fcs16(data):
    fcs = 0xFFFF
    for byte in data:
        fcs ^= byte
        for _ in range(8):
            fcs = (fcs >> 1) ^ 0x8408 if fcs & 1 else fcs >> 1
    return fcs ^ 0xFFFF


def hdlc_frame(body, address=0):
    def escape(data):
        out = bytearray()
        for byte in data:
            out += bytes([0x7D, byte ^ 0x20]) if byte in (0x7D, 0x7E) else bytes([byte])
        return bytes(out)
    fcs = fcs16(bytes([address, 0x10]) + body)
    return b"\x7e" + escape(bytes([address])) + b"\x10" + escape(body + struct.pack("<H", fcs)) + b"\x7e"


def control_seeds(cm):
    requests = control_requests(cm)
    for m in requests:
        seed("control_frame", m.SerializePartialToString())
    # Serial line: a frame per request, some after noise, two in one read.
    frames = [hdlc_frame(m.SerializePartialToString()) for m in requests]
    for i, frame in enumerate(frames):
        seed("hdlc_serial", bytes([i % 256]) + frame)
    seed("hdlc_serial", b"\x07" + b"noise" + frames[0] + frames[1])
    seed("hdlc_serial", b"\x01" + frames[2][:-3] + b"\x7e")  # damaged
    seed("hdlc_serial", b"\x02" + b"\x7e\x7e\x7e")

    # Discovery: the JSON form of a DISCOVER_SYSTEMS request.
    for services in ['[{"url": "tcp://*:5556", "protocol": 7}]', '[{"url": "tcp://*:1", "protocol": 7}, '
                     '{"url": "udp://x", "protocol": 2}]', '[]']:
        text = ('{"Request": {"Id": 0, "Type": 79, '
                '"tavin.pb.controlmessages.v1.DiscoverSystemsRequestMessage.DiscoverSystemRequest": '
                '{"services": %s, "hostname": "host"}}}' % services)
        for selector in range(5):
            seed("discovery_datagram", bytes([selector]) + text.encode())

    # Pipeline files: 4-byte little-endian length, then the pipeline.
    empty = cm.Pipeline_pb2.Pipeline(Version=3)
    empty.RecordingSettings.Name = "System V2 Pipeline"
    for pipeline in [empty, gate_pipeline(cm)]:
        body = pipeline.SerializeToString()
        seed("pipeline_file", struct.pack("<I", len(body)) + body)
        seed("pipeline_file", struct.pack("<I", len(body)) + body[: len(body) // 2])

    # Paths of data-content and file-system requests.
    for selector, path in [(0, "notes.txt"), (0, "a/b.txt\nnotes.txt"), (0, "../outside.txt"), (0, "../beside.txt"),
                           (1, "notes.txt"), (1, "dir/notes.txt"), (1, "../escape.txt"), (1, "/tmp/escape.txt"),
                           (1, ".hidden"), (2, "."), (2, "/"), (2, "/proc/self"), (2, ""), (3, ""), (3, "x")]:
        seed("request_paths", bytes([selector]) + path.encode())


# --- recordings -------------------------------------------------------------

def recording_seeds(c):
    separator = b"|TVF|"

    def stamped(stamp):
        m = c.BaseType_pb2.BaseType()
        m.SourceId = "cam"
        coordinate = m.Coordinates.add(MyType=101)
        time = coordinate.Extensions[c.coordinates.Time_pb2.Time.coordinate]
        time.Source = 1
        time.Stamp = stamp
        time.Format = 1
        return m

    def varint(n):
        out = bytearray()
        while True:
            byte = n & 0x7F
            n >>= 7
            out.append(byte | (0x80 if n else 0))
            if not n:
                return bytes(out)

    for count in [1, 3]:
        data, index, entries = b"", b"", []
        for i in range(count):
            m = stamped(1_600_000_000_000_000 + i * 40_000)
            body = m.SerializeToString()
            entry = c.IndexEntry_pb2.IndexEntry(Offset=len(data), Length=len(body))
            entry.Coordinates.extend(m.Coordinates)
            entries.append((1_600_000_000_000_000 + i * 40_000, len(data)))
            data += struct.pack("<I", len(body)) + body
            entry_bytes = entry.SerializeToString()
            index += varint(len(entry_bytes)) + entry_bytes
        cache = struct.pack("<qq", 0, len(entries)) + b"".join(struct.pack("<QQ", s, o) for s, o in entries)
        seed("recording_location", b"\x00" + data + separator + index)
        seed("recording_location", b"\x01" + data + separator + index + separator + cache)
        seed("recording_location", b"\x00" + data[:-2] + separator + index)  # cut last record


# --- envelopes --------------------------------------------------------------

def envelope_seeds(c):
    with tempfile.TemporaryDirectory() as tmp:
        public = os.path.join(tmp, "public.pem")
        subprocess.run(["openssl", "rsa", "-in", KEY, "-pubout", "-out", public], check=True,
                       stderr=subprocess.DEVNULL)

        def envelope():
            key, iv = os.urandom(32), os.urandom(16)
            ek = subprocess.run(["openssl", "pkeyutl", "-encrypt", "-pubin", "-inkey", public,
                                 "-pkeyopt", "rsa_padding_mode:pkcs1"], input=key, capture_output=True,
                                check=True).stdout
            return key, iv, ek

        def encrypt(key, iv, plaintext):
            return subprocess.run(["openssl", "enc", "-aes-256-cbc", "-K", key.hex(), "-iv", iv.hex()],
                                  input=plaintext, capture_output=True, check=True).stdout

        Evp = c.encryption.Encryption_pb2.EVP_Encryption
        inner = c.BaseType_pb2.BaseType(SourceId="inner").SerializeToString()
        key, iv, ek = envelope()
        m = c.BaseType_pb2.BaseType(SourceId="sender")
        for part, (with_envelope, plaintext) in enumerate([(True, inner), (False, inner), (False, b"no message")]):
            encryption = m.Encryptions.add(Type=100)
            evp = encryption.Extensions[Evp.encryption]
            evp.data = encrypt(key, iv, plaintext)
            if with_envelope:
                evp.iv, evp.ek = iv, ek
        body = m.SerializeToString()
        for flags in [0, 2]:
            seed("envelope", bytes([flags]) + body)
        seed("envelope", b"\x01" + open(KEY, "rb").read() + b"|KEY|" + body)
        seed("envelope", b"\x01" + b"-----BEGIN RSA PRIVATE KEY-----\nAAAA\n-----END RSA PRIVATE KEY-----\n|KEY|" + body)


def main():
    with tempfile.TemporaryDirectory() as modules:
        generate_modules(modules)
        from tavin.pb import container as c  # noqa: E402
        from tavin.pb.controlmessages import v1 as cm  # noqa: E402
        import importlib
        for name in ["BaseType_pb2", "IndexEntry_pb2", "coordinates.Time_pb2", "encryption.Encryption_pb2"]:
            importlib.import_module("tavin.pb.container.v1." + name)
        for name in ["ControlMessages_pb2", "Pipeline_pb2"]:
            importlib.import_module("tavin.pb.controlmessages.v1." + name)
        c = sys.modules["tavin.pb.container.v1"]
        base64_seeds()
        json_seeds()
        uri_seeds()
        control_seeds(cm)
        recording_seeds(c)
        envelope_seeds(c)


if __name__ == "__main__":
    main()
