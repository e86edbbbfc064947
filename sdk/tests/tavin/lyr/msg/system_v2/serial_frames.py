"""Frames of the serial control link made by the Python peers themselves
(their own escaping, crcmod's "x-25" FCS), independent of the code under
test: an I-frame with sequence number 0 (control byte 0x10)."""
import crcmod.predefined

FCS = crcmod.predefined.mkCrcFun("x-25")


def escape(data):
    out = bytearray()
    for b in data:
        if b in (0x7E, 0x7D):
            out += bytes((0x7D, b ^ 0x20))
        else:
            out.append(b)
    return bytes(out)


def frame(body, address=0):
    fcs = FCS(bytes((address, 0x10)) + body)
    return b"\x7e" + escape(bytes((address,))) + b"\x10" + escape(body + bytes((fcs & 0xFF, fcs >> 8))) + b"\x7e"
