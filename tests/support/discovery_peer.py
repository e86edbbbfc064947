"""Peers of system discovery, built on Debian's python3-zmq, the json
module and the Python modules generated from the schema files. Run them
only inside a network namespace of the test's own.

Usage: discovery_peer.py <generated modules dir> <role> [args]
  listen <seconds> <port>...
      UDP sockets on 0.0.0.0 at the ports; prints "ready", then for each
      datagram "datagram port=<p> ms=<since ready> <summary>" where the
      summary reads the payload with the json module.
  request <ip> <port> <hostname> <seconds> <bind ip> <item>...
      Sends one discovery request datagram to ip:port naming the host and
      the services of the items, after the raw datagrams of the items;
      binds a PULL socket at tcp://<bind ip>:<port of url> for each
      announced PULL url, prints "ready" before sending and each answer as
      "answer port=<p> <summary>" until the time is up, then "done".
      Items: "<protocol>,<url>" a service; "garbage" or "big" (5000
      bytes) a raw datagram sent first; "icon=<path>" writes the icon of
      the first answer there.
  push <endpoint> <kind>
      One PUSH of a message: "system" (a DISCOVERED_SYSTEM event),
      "shutdown" (a SHUTTING_DOWN event), "response" (a PING response),
      "mixed" (DISCOVERED_SYSTEM and SHUTTING_DOWN); prints "sent".
"""
import json
import socket
import sys
import time

sys.path.insert(0, sys.argv[1])

import zmq  # noqa: E402
from tavin.pb.controlmessages.v1 import ControlMessages_pb2 as cm  # noqa: E402
from tavin.pb.controlmessages.v1 import Events_pb2 as ev  # noqa: E402

ROLE = sys.argv[2]
ARGS = sys.argv[3:]
EXTENSION = "tavin.pb.controlmessages.v1.DiscoverSystemsRequestMessage.DiscoverSystemRequest"


def say(line):
    print(line, flush=True)


def request_summary(data):
    try:
        doc = json.loads(data.decode())
        request = doc["Request"]
        discover = request[EXTENSION]
        parts = ["json=1", "keys=%s" % ",".join(doc.keys()), "id=%d" % request["Id"], "type=%d" % request["Type"],
                 "hostname=%s" % discover["hostname"], "services=%d" % len(discover["services"])]
        for service in discover["services"]:
            parts += ["name=%s" % service["name"].replace(" ", "_"), "urn=%s" % service["urn"],
                      "protocol=%d" % service["protocol"], "url=%s" % service["url"]]
        return " ".join(parts)
    except Exception as error:  # noqa: BLE001
        return "json=0 error=%s" % type(error).__name__


def listen(seconds, ports):
    sockets = []
    for port in ports:
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        s.bind(("0.0.0.0", port))
        s.setblocking(False)
        sockets.append((port, s))
    import select
    start = time.monotonic()
    say("ready")
    while time.monotonic() - start < seconds:
        ready, _, _ = select.select([s for _, s in sockets], [], [], 0.05)
        for port, s in sockets:
            if s in ready:
                data, _ = s.recvfrom(65536)
                ms = int((time.monotonic() - start) * 1000)
                say("datagram port=%d ms=%d %s" % (port, ms, request_summary(data)))
    say("done")


def service_summary(prefix, service):
    return ["%s_url=%s" % (prefix, service.url), "%s_urn=%s" % (prefix, service.urn),
            "%s_protocol=%d" % (prefix, service.protocol), "%s_nested=%d" % (prefix, len(service.services))]


def answer_summary(data):
    message = cm.MessageBase()
    message.ParseFromString(data)
    parts = ["request=%d" % int(message.HasField("Request")), "response=%d" % int(message.HasField("Response")),
             "events=%d" % len(message.Events)]
    for event in message.Events:
        parts.append("event_type=%d" % event.Type)
        systems = event.DiscoveredSystemEvent.Systems
        parts.append("systems=%d" % len(systems))
        for system in systems:
            parts += ["system=%d" % system.system, "has_version=%d" % int(system.HasField("system_version")),
                      "system_version=%d" % system.system_version, "hostname=%s" % system.hostname,
                      "name=%s" % (system.name if system.HasField("name") else "-"),
                      "guid=%s" % (system.guid if system.HasField("guid") else "-"),
                      "icon_size=%d" % len(system.svg_icon), "services=%d" % len(system.services)]
            for index, service in enumerate(system.services):
                parts += service_summary("s%d" % index, service)
                for nested in service.services:
                    parts += service_summary("s%d_0" % index, nested)
    return " ".join(parts), message


def request(ip, port, hostname, seconds, bind_ip, items):
    context = zmq.Context()
    pulls = []
    message = cm.MessageBase()
    message.Request.Id = 0
    message.Request.Type = cm.DISCOVER_SYSTEMS
    discover = message.Request.Extensions[cm.DiscoverSystemsRequestMessage.DiscoverSystemRequest]
    discover.hostname = hostname
    raw = []
    icon_path = None
    services = []
    for item in items:
        if item == "garbage":
            raw.append(b"{not json at all")
        elif item == "big":
            raw.append(b"x" * 5000)
        elif item.startswith("icon="):
            icon_path = item[5:]
        else:
            protocol, url = item.split(",", 1)
            service = discover.services.add()
            service.url = url
            service.protocol = int(protocol)
            services.append(service)
            # Every announced PULL gets a tcp socket at its port, so that an
            # answer sent there for a url of another scheme shows up too.
            if int(protocol) == 7:
                pull = context.socket(zmq.PULL)
                pull.setsockopt(zmq.LINGER, 0)
                pull_port = int(url.rsplit(":", 1)[1])
                pull.bind("tcp://%s:%d" % (bind_ip, pull_port))
                pulls.append((pull_port, pull))
    # The JSON form the system reads: hand-written, as the C++ side writes it.
    body = {"Request": {"Id": 0, "Type": 79, EXTENSION: {
        "services": [{"url": s.url, "protocol": s.protocol} for s in services], "hostname": hostname}}}
    text = json.dumps(body).encode()
    udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    say("ready")
    for datagram in raw:
        udp.sendto(datagram, (ip, port))
    udp.sendto(text, (ip, port))
    poller = zmq.Poller()
    for _, pull in pulls:
        poller.register(pull, zmq.POLLIN)
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        for sock, _ in poller.poll(50):
            data = sock.recv()
            pull_port = [p for p, s in pulls if s is sock][0]
            line, answer = answer_summary(data)
            say("answer port=%d %s" % (pull_port, line))
            if icon_path and answer.Events and answer.Events[0].DiscoveredSystemEvent.Systems:
                with open(icon_path, "w") as f:
                    f.write(answer.Events[0].DiscoveredSystemEvent.Systems[0].svg_icon)
                icon_path = None
    say("done")
    for _, pull in pulls:
        pull.close()
    context.term()


def push(endpoint, kind):
    message = cm.MessageBase()
    if kind in ("system", "mixed"):
        event = message.Events.add()
        event.Type = ev.DISCOVERED_SYSTEM
        system = event.DiscoveredSystemEvent.Systems.add()
        system.hostname = "pushed-host"
    if kind in ("shutdown", "mixed"):
        message.Events.add().Type = ev.SHUTTING_DOWN
    if kind == "response":
        message.Response.ResponseTo = 1
        message.Response.Type = cm.PING
    context = zmq.Context()
    sock = context.socket(zmq.PUSH)
    sock.setsockopt(zmq.LINGER, 2000)
    sock.connect(endpoint)
    sock.send(message.SerializeToString())
    sock.close()
    context.term()
    say("sent")


if ROLE == "listen":
    listen(float(ARGS[0]), [int(p) for p in ARGS[1:]])
elif ROLE == "request":
    request(ARGS[0], int(ARGS[1]), ARGS[2], float(ARGS[3]), ARGS[4], ARGS[5:])
elif ROLE == "push":
    push(ARGS[0], ARGS[1])
else:
    raise SystemExit("unknown role " + ROLE)
