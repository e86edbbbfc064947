#pragma once
// The addresses at which this system's control services are reached, as
// program options: "v2-ser-net-url" (the control-message server, group
// "System V2", default "tcp://*:12345") and "discoverer-url" (the discovery
// service, group "Discoverer service", default "tcp://*:5556"; that group is
// registered while the program starts, so the option is always known).
//
// A value is a parsed URI that passed util::Zmq_uri_validator; a value
// given twice, without text, or refused by the validator stops option
// parsing with the validator's message. The events address of a system is
// derived from its control address by msg::controlmessages::v1::events_url.

#include <optional>
#include <string>

#include <boost/program_options/options_description.hpp>
#include <boost/program_options/variables_map.hpp>

#include "tavin/util/uri_parser.h"
#include "tavin/util/valid_wrapper.h"
#include "tavin/util/zmq_uri_validator.h"

namespace tavin::lyr::msg::sys {

using Zmq_uri = util::Valid_wrapper<util::Uri_parser, util::Zmq_uri_validator>;

inline constexpr const char* discoverer_url_option = "discoverer-url";
inline constexpr const char* ser_net_url_option = "v2-ser-net-url";

// "tcp://*:5556" and "tcp://*:12345", made once.
const std::string& default_discoverer_url();
const std::string& default_ser_net_url();

// Whether the address asks for any free port (port 0): the server then
// binds one the system picks, and its events port is the next one.
bool asks_for_any_port(const std::string& url);

// Add the option with its default and help text to the group.
void add_discoverer_service_options(boost::program_options::options_description& group);
void add_ser_net_url_option(boost::program_options::options_description& group);

// The URI text of the option, or nothing when the values lack it.
std::optional<std::string> read_discoverer_url(const boost::program_options::variables_map& values);
std::optional<std::string> read_ser_net_url(const boost::program_options::variables_map& values);

} // namespace tavin::lyr::msg::sys
