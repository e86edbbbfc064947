"""Asks a control-protocol server for its system catalogue, with Debian's
python3-zmq and the Python modules generated from the schema files.

Usage: catalog_peer.py <generated modules dir> <endpoint> <timeout ms>
Prints "answer key=value ..." for the catalogue, then one line
"address iface=<name> ..." per address entry ("... empty" for an entry
without fields), or "none" when no answer came.
"""
import sys

sys.path.insert(0, sys.argv[1])

import zmq  # noqa: E402
from tavin.pb.controlmessages.v1 import ControlMessages_pb2 as cm  # noqa: E402

ENDPOINT = sys.argv[2]
TIMEOUT_MS = int(sys.argv[3])


def main():
    context = zmq.Context()
    socket = context.socket(zmq.REQ)
    socket.setsockopt(zmq.LINGER, 0)
    socket.setsockopt(zmq.RCVTIMEO, TIMEOUT_MS)
    socket.connect(ENDPOINT)
    request = cm.MessageBase()
    request.Request.Id = 5
    request.Request.Type = cm.GET_SYSTEM_CATALOG
    socket.send(request.SerializeToString())
    try:
        data = socket.recv()
    except zmq.Again:
        print("none", flush=True)
        context.destroy(linger=0)
        return
    message = cm.MessageBase()
    message.ParseFromString(data)
    response = message.Response
    catalog = response.Extensions[cm.GetSystemCatalogResponseMessage.GetSystemCatalogResponse].Catalog
    version = catalog.sdk_version
    print("answer valid=%d response_to=%d response_type=%d errors=%d name=%s system_name=%s major=%d minor=%d "
          "patch=%d branch=%s commit=%s date=%s hardware_id=%s" % (
              int(message.IsInitialized()), response.ResponseTo, response.Type, len(response.Errors), catalog.name,
              catalog.system_name, version.version.major_version, version.version.minor_version,
              version.version.patch_version, version.branch, version.commit_id, version.commit_date,
              catalog.hardware_id), flush=True)
    for interface in catalog.NetworkInterfaces:
        for address in interface.addresses:
            if not address.ListFields():
                print("address iface=%s empty" % interface.display_name, flush=True)
                continue
            print("address iface=%s ip4=%s active=%d loopback=%d mac=%s" % (
                interface.display_name, address.ip4, int(address.is_active), int(address.is_loopback),
                ",".join(str(byte) for byte in address.mac)), flush=True)
    context.destroy(linger=0)


main()
