"""Prints crcmod's predefined "x-25" CRC of each hex argument, one
lowercase hex value per line."""
import sys

import crcmod.predefined

crc = crcmod.predefined.mkCrcFun("x-25")
for argument in sys.argv[1:]:
    print("%04x" % crc(bytes.fromhex(argument)), flush=True)
