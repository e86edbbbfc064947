#pragma once
// The descriptors (`Service` messages) by which a system tells where each
// of its services is reached and how: its discovery service (a PULL
// socket an application announces in a discovery request), its control
// service (REP), its events (SUB at the control port plus one), its
// web-builder pages (HTTP GET, with the edit page nested) and its ssh
// server. A discoverable system's description and the answer to
// GET_SERVICES are built from them.
//
// Plain functions on the caller's messages; thread-safe for distinct
// messages. Only the name of the discovery service is set; the other names
// stay empty.

#include <string>

#include <google/protobuf/repeated_ptr_field.h>

namespace tavin::util {
class Uri_parser;
}
namespace tavin::pb::controlmessages::v1 {
class Service;
}

namespace tavin::msg::controlmessages::v1 {

// "Discovery Service", the address, "tavin:service/discovery", P_ZMQ_PULL.
void set_discovery_service(pb::controlmessages::v1::Service& service, const std::string& discoverer_url);
// The control address unchanged, "tavin:service/control", P_ZMQ_REP.
void set_control_service(pb::controlmessages::v1::Service& service, const std::string& control_url);
// The events address of the control address (events_url; empty when the
// control port is unusable), "tavin:service/events", P_ZMQ_SUB.
void set_events_service(pb::controlmessages::v1::Service& service, const util::Uri_parser& control_url);

// The web-builder pages at the endpoint, "tavin:service/webbuilder",
// P_HTTP_GET; the edit page is the endpoint followed by
// "?action=edit&id={id}&type={type}" (the client fills in the braces),
// "tavin:service/webbuilder/edit". Only an endpoint whose scheme is exactly
// "http" is described; for any other the descriptor stays untouched. With
// `replace_wildcard` and the host exactly "*", the first "*" of the text
// becomes the local host name. An endpoint that does not parse throws
// Validation_exception.
void set_webbuilder_service(pb::controlmessages::v1::Service& service, const std::string& endpoint,
                            bool replace_wildcard);
void set_webbuilder_edit_service(pb::controlmessages::v1::Service& service, const std::string& endpoint,
                                 bool replace_wildcard);
// Appends the web-builder descriptor, holding the edit descriptor, when
// the endpoint's scheme is exactly "http"; otherwise appends nothing.
void add_webbuilder_services(google::protobuf::RepeatedPtrField<pb::controlmessages::v1::Service>& services,
                             const std::string& endpoint, bool replace_wildcard);

// The endpoint unchanged, "tavin:service/ssh", P_SSH, when its scheme is
// exactly "ssh"; otherwise the descriptor stays untouched.
void set_ssh_service(pb::controlmessages::v1::Service& service, const std::string& endpoint);

} // namespace tavin::msg::controlmessages::v1
