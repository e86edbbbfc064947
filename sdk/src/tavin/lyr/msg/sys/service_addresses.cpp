/*
 * Declares two address options and reads them back as plain text. A default goes through
 * Uri_parser into the same Zmq_uri type that a given value has, and reading returns the parser's
 * text. The discoverer group joins the process-wide options during static initialization, while
 * the ser-net option waits for a caller to supply a group.
 */
#include "tavin/lyr/msg/sys/service_addresses.h"

#include <boost/program_options/value_semantic.hpp>

#include "tavin/po/options.h"

namespace tavin::lyr::msg::sys {

namespace bpo = boost::program_options;

namespace {

void add_address_option(bpo::options_description& group, const char* name, const std::string& default_url,
                        const char* help) {
    group.add_options()(name, bpo::value<Zmq_uri>()->default_value(Zmq_uri(util::Uri_parser(default_url))), help);
}

std::optional<std::string> read_address(const bpo::variables_map& values, const char* name) {
    const auto found = values.find(name);
    if (found == values.end()) return std::nullopt;
    return found->second.as<Zmq_uri>().value.text();
}

bool register_discoverer_service_options() {
    auto group = po::make_options_description("Discoverer service");
    add_discoverer_service_options(group);
    po::options().add(group);
    return true;
}

// Exists for its initializer: the value is not read, but the call adds the option group.
const bool registered = register_discoverer_service_options();

} // namespace

const std::string& default_discoverer_url() {
    static const std::string url = "tcp://*:5556";
    return url;
}

const std::string& default_ser_net_url() {
    static const std::string url = "tcp://*:12345";
    return url;
}

bool asks_for_any_port(const std::string& url) {
    const std::string port = util::Uri_parser(url).port();
    // A port made up solely of zeros counts, so "0" and "000" give true and "5556" gives false.
    // The empty check is needed because the search finds nothing in an empty string either.
    return !port.empty() && port.find_first_not_of('0') == std::string::npos;
}

void add_discoverer_service_options(bpo::options_description& group) {
    add_address_option(group, discoverer_url_option, default_discoverer_url(),
                       "The address for the discoverer service.");
}

void add_ser_net_url_option(bpo::options_description& group) {
    add_address_option(group, ser_net_url_option, default_ser_net_url(),
                       "The address for the control-message service [zmq-repl].");
}

std::optional<std::string> read_discoverer_url(const bpo::variables_map& values) {
    return read_address(values, discoverer_url_option);
}

std::optional<std::string> read_ser_net_url(const bpo::variables_map& values) {
    return read_address(values, ser_net_url_option);
}

} // namespace tavin::lyr::msg::sys
