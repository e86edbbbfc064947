"""Requests and one-line summaries of control messages, shared by the
Python peers of the server tests. The generated modules must be on the
path before this module is imported."""
from tavin.pb.controlmessages.v1 import ControlMessages_pb2 as cm


def request(type_number, message_id):
    message = cm.MessageBase()
    message.Request.Id = message_id
    message.Request.Type = type_number
    return message.SerializeToString()


def summary(data):
    message = cm.MessageBase()
    try:
        message.ParseFromString(data)
    except Exception:  # noqa: BLE001
        return "valid=0 size=%d" % len(data)
    parts = ["valid=%d" % int(message.IsInitialized()), "size=%d" % len(data)]
    if message.HasField("Request"):
        parts += ["request_id=%d" % message.Request.Id, "request_type=%d" % message.Request.Type]
    if message.HasField("Response"):
        parts += ["response_to=%d" % message.Response.ResponseTo, "response_type=%d" % message.Response.Type,
                  "errors=%d" % len(message.Response.Errors)]
    parts.append("events=%d" % len(message.Events))
    for event in message.Events:
        parts.append("event_type=%d" % event.Type)
        parts.append("payload=%d" % len(event.ListFields()))
        if event.HasField("LogMessageEvent"):
            log = event.LogMessageEvent
            if log.HasField("severity"):
                parts.append("severity=%d" % log.severity)
            if log.HasField("Multiplicity"):
                parts.append("multiplicity=%d" % log.Multiplicity)
            parts.append("text=%s" % log.Message.replace(" ", "_"))
        if event.HasField("DataContentUpdateEvent"):
            types = event.DataContentUpdateEvent.ContentTypes
            parts.append("content_types=%s" % ",".join(str(t) for t in types))
    if message.HasField("Response"):
        response = message.Response
        if response.HasExtension(cm.GetSystemGuidResponseMessage.GetSystemGuidResponse):
            parts.append("guid=%s" % response.Extensions[cm.GetSystemGuidResponseMessage.GetSystemGuidResponse].guid)
        if response.HasExtension(cm.GetServicesResponseMessage.GetServicesResponse):
            services = response.Extensions[cm.GetServicesResponseMessage.GetServicesResponse].services
            parts.append("services=%s" % ",".join(service.url for service in services))
    return " ".join(parts)
