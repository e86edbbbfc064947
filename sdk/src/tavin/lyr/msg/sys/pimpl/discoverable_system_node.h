#pragma once
// tavin::lyr::msg::sys::pimpl::Discoverable_system_node: the server node
// that makes a system discoverable. It is not on the system bus; its
// blocking runnable (made by the server node set only when "discovery" is
// on) runs a net::discover::Discoverable on an I/O context of its own until
// it is stopped. Its options are read under the layer's prefix:
// "discovery" (on/off, default on), "name" (display name, counts only when
// given), "webbuilder-endpoint" (default "http://*/webbuilder") and
// "webbuilder" (on/off, default off).
//
// run() occupies its thread; stop() and set_control_url() may come from
// any thread, stop() also before run() began (run() then returns at once).
// A stopped node does not run again.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "tavin/po/enable_option.h"
#include "tavin/po/option.h"

namespace boost::asio {
class io_context;
}

namespace tavin::lyr::msg::sys::pimpl {

class Discoverable_system_node {
public:
    Discoverable_system_node();
    ~Discoverable_system_node();

    Discoverable_system_node(const Discoverable_system_node&) = delete;
    Discoverable_system_node& operator=(const Discoverable_system_node&) = delete;

    static po::Option<po::Enable_option> make_discovery_option();
    static po::Option<std::string> make_name_option();
    static po::Option<std::string> make_webbuilder_endpoint_option();
    static po::Option<po::Enable_option> make_webbuilder_option();

    // Loads the four options in order.
    void load_options(const std::string& prefix);
    bool discovery_enabled() const noexcept { return discovery_option.value == po::Enable_option::On; }

    // The layer's control address and system guid, described to requesters.
    // An address on any port (port 0) is described only once the layer has
    // set the port its server bound: run() waits for it.
    void set_control_url(std::string url);
    void set_system_guid(std::string guid) { system_guid_ = std::move(guid); }
    std::string control_url() const;
    const std::string& system_guid() const noexcept { return system_guid_; }

    // Listens and answers until stop(). A failure to start (the UDP port
    // taken, for example) is logged at Warning as "Exception while starting
    // discoverable: %s" and ends the run.
    void run();
    // Stops the I/O context, which ends run().
    void stop();

    po::Option<po::Enable_option> discovery_option;
    po::Option<std::string> name_option;
    po::Option<std::string> webbuilder_endpoint_option;
    po::Option<po::Enable_option> webbuilder_option;

private:
    std::unique_ptr<boost::asio::io_context> context_;
    mutable std::mutex mutex_;  // guards control_url_ and stopped_
    std::condition_variable changed_;
    std::string control_url_;
    bool stopped_ = false;
    std::string system_guid_;
};

} // namespace tavin::lyr::msg::sys::pimpl
