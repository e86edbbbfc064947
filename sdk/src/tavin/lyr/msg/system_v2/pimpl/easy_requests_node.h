#pragma once
// tavin::lyr::msg::system_v2::pimpl::Easy_requests_node: "EASY_REQUEST" on
// the server's system bus, answering the requests that need no other node:
// GENERATE_KEYPAIR (a fresh key pair from the generator the application
// passes in, both PEM texts; the keys are never logged), GET_SYSTEM_GUID and GET_SERVICES (the extra services the
// system offers: an ssh server, web-builder pages). Every message it
// receives goes back to its sender, answered or not.
//
// Set up on the set-up thread: options loaded, guid set, services list
// built once, then registered. Afterwards thread-safe: it only reads that
// state, and each request is answered under its control message's lock.

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "tavin/lyr/msg/sys/node.h"
#include "tavin/lyr/msg/sys/system_bus.h"
#include "tavin/po/enable_option.h"
#include "tavin/po/option.h"

namespace tavin::pb::controlmessages::v1 {
class GetServicesResponseMessage;
}

namespace tavin::lyr::msg::system_v2::pimpl {

class Easy_requests_node : public sys::Node<Easy_requests_node, sys::System_bus> {
public:
    // A new key pair as PEM texts: public key, private key. Throws on failure.
    using Key_pair_generator = std::function<std::pair<std::string, std::string>()>;

    Easy_requests_node();
    ~Easy_requests_node();

    // "EASY_REQUEST".
    static const std::string& service_id();
    // Option "ssh-server" (on/off, default on).
    static po::Option<po::Enable_option> make_ssh_server_option();
    // Option "ssh-server-endpoint" (default "ssh://*:22").
    static po::Option<std::string> make_ssh_server_endpoint_option();

    // Loads the two ssh options and the discoverable node's web-builder
    // options ("webbuilder", "webbuilder-endpoint"); a web-builder value of
    // the wrong type is logged at Warning and leaves the web builder off.
    void load_options(const std::string& prefix);
    void set_system_guid(std::string guid) { system_guid_ = std::move(guid); }
    // Without one, GENERATE_KEYPAIR is answered with an error.
    void set_key_pair_generator(Key_pair_generator generator) { generate_key_pair_ = std::move(generator); }
    // Builds the services list from the option values; once, before
    // register_on. An entry whose endpoint has another scheme than its own
    // ("ssh", "http") is listed with no field set.
    void build_services_list();
    // Registers the node for GENERATE_KEYPAIR, GET_SYSTEM_GUID and
    // GET_SERVICES.
    void register_on(std::shared_ptr<sys::System_bus> bus);

    void receive(const sys::Message_ptr& message);

    po::Option<po::Enable_option> ssh_server_option;
    po::Option<std::string> ssh_server_endpoint_option;
    po::Option<po::Enable_option> webbuilder_option;
    po::Option<std::string> webbuilder_endpoint_option;

private:
    std::string system_guid_;
    Key_pair_generator generate_key_pair_;
    std::unique_ptr<pb::controlmessages::v1::GetServicesResponseMessage> services_;
};

} // namespace tavin::lyr::msg::system_v2::pimpl
