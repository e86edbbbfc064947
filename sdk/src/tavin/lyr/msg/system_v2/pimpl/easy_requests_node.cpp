/*
 * Answers three kinds of request by writing the response into the control message that carried the
 * request, then sends that message back. The set-up calls prepare what the answers need:
 * load_options fills the option values and build_services_list turns them into a finished list,
 * which receive merely copies. They must be done before register_on, since receive reads that
 * state without a lock. receive looks at the request under a read lock, makes a key pair with no
 * lock held, and checks the request again under the write lock before answering.
 */
#include "tavin/lyr/msg/system_v2/pimpl/easy_requests_node.h"

#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

#include "tavin/log/entry.h"
#include "tavin/lyr/msg/sys/pimpl/discoverable_system_node.h"
#include "tavin/msg/controlmessages/v1/response.h"
#include "tavin/msg/controlmessages/v1/service_descriptors.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/controlmessages/v1/Service.pb.h"
#include "tavin/po/enum_option.h"

namespace tavin::lyr::msg::system_v2::pimpl {

namespace pbc = tavin::pb::controlmessages::v1;
namespace cm = tavin::msg::controlmessages::v1;

namespace {

void warn(const char* what, const std::exception& error) {
    log::Entry(log::Severity::Warning)
        .write(format(Text::format("Easy_requests_node: %s: %s"), what, error.what()));
}

} // namespace

// The services message is allocated here, so GET_SERVICES finds a valid, empty list even if
// build_services_list has not run.
Easy_requests_node::Easy_requests_node()
    : ssh_server_option(make_ssh_server_option()),
      ssh_server_endpoint_option(make_ssh_server_endpoint_option()),
      webbuilder_option(sys::pimpl::Discoverable_system_node::make_webbuilder_option()),
      webbuilder_endpoint_option(sys::pimpl::Discoverable_system_node::make_webbuilder_endpoint_option()),
      services_(std::make_unique<pbc::GetServicesResponseMessage>()) {}

// Detaches in the body, before the members that receive reads are destroyed. Defined in this file
// because the unique_ptr needs the complete protobuf type, which the header only forward-declares.
Easy_requests_node::~Easy_requests_node() { detach(); }

const std::string& Easy_requests_node::service_id() {
    static const std::string id = "EASY_REQUEST";
    return id;
}

po::Option<po::Enable_option> Easy_requests_node::make_ssh_server_option() {
    return {"ssh-server", po::Enable_option::On, po::enable_option_description(Text("Enable SSH."))};
}

po::Option<std::string> Easy_requests_node::make_ssh_server_endpoint_option() {
    return {"ssh-server-endpoint", "ssh://*:22", Text("SSH server endpoint.")};
}

// The ssh options load outside the try block, so their failure reaches the caller, unlike that of
// the web-builder options.
void Easy_requests_node::load_options(const std::string& prefix) {
    ssh_server_option.load(prefix);
    ssh_server_endpoint_option.load(prefix);
    try {
        webbuilder_option.load(prefix);
        webbuilder_endpoint_option.load(prefix);
    } catch (const std::exception& error) {
        warn("web-builder options ignored", error);
        // The switch may already have been loaded as On when the endpoint fails to load; turning
        // it off keeps build_services_list from listing a web builder with an endpoint nobody
        // configured.
        webbuilder_option.value = po::Enable_option::Off;
    }
}

void Easy_requests_node::build_services_list() {
    // Starts from an empty list, so a repeated call replaces the entries instead of doubling them.
    services_->Clear();
    if (ssh_server_option.value == po::Enable_option::On) {
        // The entry is added before the endpoint is examined, so it stays in the list when
        // describing it throws.
        auto& service = *services_->add_services();
        try {
            cm::set_ssh_service(service, ssh_server_endpoint_option.value);
        } catch (const std::exception& error) {
            warn("ssh endpoint not described", error);
        }
    }
    // An empty endpoint leaves the web builder out altogether, whereas the ssh entry depends on
    // its switch alone.
    if (webbuilder_option.value == po::Enable_option::On && !webbuilder_endpoint_option.value.empty()) {
        auto& service = *services_->add_services();
        // The edit service is nested inside the web-builder entry, not listed beside it. If
        // describing the outer service throws, the nested one is not filled either.
        auto& edit = *service.add_services();
        try {
            cm::set_webbuilder_service(service, webbuilder_endpoint_option.value, false);
            cm::set_webbuilder_edit_service(edit, webbuilder_endpoint_option.value, false);
        } catch (const std::exception& error) {
            warn("web-builder endpoint not described", error);
        }
    }
}

void Easy_requests_node::register_on(std::shared_ptr<sys::System_bus> bus) {
    attach(service_id(), std::move(bus), {pbc::GENERATE_KEYPAIR, pbc::GET_SYSTEM_GUID, pbc::GET_SERVICES});
}

void Easy_requests_node::receive(const sys::Message_ptr& message) {
    if (!message || !message->message) return;
    if (!message->is_response) {
        // Stays empty when the message has no request or already carries a response; nothing is
        // written then, but the message is still sent back below.
        std::optional<pbc::MessageType> type;
        {
            const auto reader = message->message->read();
            if (reader->has_request() && !reader->has_response()) type = reader->request().type();
        }
        // The key pair is made outside the message's lock: it takes a while.
        std::pair<std::string, std::string> keys;
        // Carries the error text from the unlocked step to the answer written under the lock;
        // empty means the keys are ready.
        std::string failure;
        if (type == pbc::GENERATE_KEYPAIR) {
            try {
                if (!generate_key_pair_) throw std::runtime_error("Key pair generation is not available.");
                keys = generate_key_pair_();
                // One missing half counts as a failure, so a client gets both keys or an error,
                // not half a pair.
                if (keys.first.empty() || keys.second.empty())
                    throw std::runtime_error("The new key pair could not be written as PEM text.");
            } catch (const std::exception& error) {
                failure = error.what();
                log::Entry(log::Severity::Error)
                    .write(format(Text::format("Easy_requests_node: key pair generation failed: %s"), failure));
            }
        }
        auto writer = message->message->write();
        // Checked again because no lock was held since the type was read, and another holder of
        // the message may have answered it meanwhile.
        if (type && writer->has_request() && !writer->has_response()) {
            switch (*type) {
            case pbc::GENERATE_KEYPAIR: {
                if (!failure.empty()) {
                    cm::answer_with_error(*writer, failure);
                    break;
                }
                auto& answer = *cm::mutable_response_for_request(*writer).MutableExtension(
                    pbc::GenerateKeypairResponseMessage::GenerateKeypairResponse);
                answer.set_publickey(keys.first);
                answer.set_privatekey(keys.second);
                break;
            }
            case pbc::GET_SYSTEM_GUID:
                cm::mutable_response_for_request(*writer)
                    .MutableExtension(pbc::GetSystemGuidResponseMessage::GetSystemGuidResponse)
                    ->set_guid(system_guid_);
                break;
            case pbc::GET_SERVICES:
                *cm::mutable_response_for_request(*writer).MutableExtension(
                    pbc::GetServicesResponseMessage::GetServicesResponse) = *services_;
                break;
            default: break;
            }
        }
    }
    // The write lock ended with the block above, so the message goes out unlocked.
    reply(message);
}

} // namespace tavin::lyr::msg::system_v2::pimpl
