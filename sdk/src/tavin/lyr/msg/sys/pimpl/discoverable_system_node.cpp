/*
 * Waits for a control address with a definite port, then serves discovery on a private I/O context
 * until stopped. The address and the stop flag reach run() through the mutex and the condition
 * variable. The options and the system guid are read without the mutex, so they must be in place
 * before run() starts.
 */
#include "tavin/lyr/msg/sys/pimpl/discoverable_system_node.h"

#include <exception>
#include <optional>

#include <boost/asio/io_context.hpp>

#include "tavin/log/entry.h"
#include "tavin/lyr/msg/sys/service_addresses.h"
#include "tavin/net/discover/discoverable.h"
#include "tavin/po/enum_option.h"

namespace tavin::lyr::msg::sys::pimpl {

// The context exists from construction on, so stop() can reach it before run() has begun.
Discoverable_system_node::Discoverable_system_node()
    : discovery_option(make_discovery_option()),
      name_option(make_name_option()),
      webbuilder_endpoint_option(make_webbuilder_endpoint_option()),
      webbuilder_option(make_webbuilder_option()),
      context_(std::make_unique<boost::asio::io_context>()) {}

Discoverable_system_node::~Discoverable_system_node() = default;

po::Option<po::Enable_option> Discoverable_system_node::make_discovery_option() {
    return {"discovery", po::Enable_option::On, po::enable_option_description(Text("Enable discoverability"))};
}

po::Option<std::string> Discoverable_system_node::make_name_option() {
    po::Option<std::string> option{"name", "", Text("Display name for discoverabilty.")};
    // run() goes by is_set rather than by the value, so a name is announced only when one was
    // given.
    option.no_default = true;
    return option;
}

po::Option<std::string> Discoverable_system_node::make_webbuilder_endpoint_option() {
    return {"webbuilder-endpoint", "http://*/webbuilder", Text("The webbuilder endpoint")};
}

po::Option<po::Enable_option> Discoverable_system_node::make_webbuilder_option() {
    return {"webbuilder", po::Enable_option::Off, po::enable_option_description(Text("Enable webbuilder"))};
}

void Discoverable_system_node::load_options(const std::string& prefix) {
    discovery_option.load(prefix);
    name_option.load(prefix);
    webbuilder_endpoint_option.load(prefix);
    webbuilder_option.load(prefix);
}

// Wakes run() if it still waits. Once run() has copied the address, a later change shows in
// control_url() but not in what is announced.
void Discoverable_system_node::set_control_url(std::string url) {
    {
        std::lock_guard lock(mutex_);
        control_url_ = std::move(url);
    }
    changed_.notify_all();
}

std::string Discoverable_system_node::control_url() const {
    std::lock_guard lock(mutex_);
    return control_url_;
}

void Discoverable_system_node::run() {
    std::string control_url;
    {
        // Requesters must be told a port that serves.
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return stopped_ || !asks_for_any_port(control_url_); });
        if (stopped_) return;
        // Copied so that the mutex is free while the context runs; otherwise stop() would block on
        // it and could not end the run.
        control_url = control_url_;
    }
    try {
        std::optional<std::string> endpoint;
        if (webbuilder_option.value == po::Enable_option::On) endpoint = webbuilder_endpoint_option.value;
        net::discover::Discoverable discoverable(System_version::System_v2_silver_newt, control_url, system_guid_,
                                                 *context_, endpoint);
        // Set before start(), so that the first answer already carries the name.
        if (name_option.is_set) discoverable.message().set_name(name_option.value);
        discoverable.start();
        // Returns at once when stop() came first.
        context_->run();
    } catch (const std::exception& error) {
        log::Entry(log::Severity::Warning)
            .write(format(Text::format("Exception while starting discoverable: %s"), error.what()));
    }
}

// Both steps are needed: the flag ends the wait for an address, and stopping the context ends its
// run. The context stays stopped because nothing here restarts it.
void Discoverable_system_node::stop() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    changed_.notify_all();
    context_->stop();
}

} // namespace tavin::lyr::msg::sys::pimpl
