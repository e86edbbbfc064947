/*
 * Dispatches the remote procedure calls of a control message to registered handlers and writes one
 * answer per call into the message's response. Owners fill the method table and the property set
 * first; process_request then looks up each call by name, runs its handler and turns failures into
 * errors on that call's answer. The built-in capabilities method is an ordinary table entry that
 * reads the same table and properties back. An owner can link in its own properties, which serve
 * both the listing and the name used in error texts.
 */
#include "tavin/cmp/msg/rpc_manager.h"

#include "tavin/cmp/common_properties.h"
#include "tavin/cmp/pb/describe_component.h"
#include "tavin/cmp/pimpl/property_manager.h"
#include "tavin/core/exception.h"
#include "tavin/msg/controlmessages/v1/response.h"
#include "tavin/msg/controlmessages/v1/rpc_response.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/controlmessages/v1/RPC.pb.h"

namespace tavin::cmp::msg {

namespace pbc = tavin::pb::controlmessages::v1;
namespace cm = tavin::msg::controlmessages::v1;

namespace {

const char* const get_capabilities_description =
    "Get RPC capabilities.\n\nReturn a list of properties that can be manipulated using RPC.\n\nIn addition, return a "
    "list of availabe RPC methods and their descriptions.";

// Called once per property set, so an id present in both the owner's set and the manager's own is
// listed twice.
void add_property_definitions(const Property_access& access, const std::unordered_set<std::string>& hidden,
                              pbc::RPCResponse& answer) {
    for (const auto& id : access.get_property_ids()) {
        if (hidden.count(id)) continue;
        // The ids were fetched beforehand and a property may vanish in between, so the lookup
        // result is tested before use.
        const auto property = access.find_property(id);
        if (!property) continue;  // removed meanwhile
        cmp::pb::to_property_definition(id, *property, *answer.add_properties());
    }
}

} // namespace

Rpc_manager::Rpc_manager(Text name)
    : name_(std::move(name)), properties_(std::make_unique<pimpl::Property_manager>()) {}

Rpc_manager::~Rpc_manager() = default;

void Rpc_manager::add_property(const std::string& id, std::unique_ptr<Property> property) {
    properties_->add(id, Property_ptr(check_pointer(std::move(property))));
}

void Rpc_manager::replace_property(const std::string& id, std::unique_ptr<Property> property) {
    properties_->replace(id, Property_ptr(check_pointer(std::move(property))));
}

void Rpc_manager::add_shared_property(const std::string& id, Property_ptr property) {
    properties_->add(id, std::move(property));
}

void Rpc_manager::add_method(const std::string& name, Handler handler, Text description) {
    methods_.insert_or_assign(name, Method{std::move(handler), std::move(description)});
}

void Rpc_manager::add_get_capabilities_method(std::unordered_set<std::string> hidden_property_ids) {
    add_method(
        "get_capabilities",
        [this, hidden = std::move(hidden_property_ids)](const pbc::RPCRequest& request, pbc::RPCResponse& answer) {
            get_capabilities(request, hidden, answer);
        },
        Text(get_capabilities_description));
}

void Rpc_manager::get_capabilities(const pbc::RPCRequest&, const std::unordered_set<std::string>& hidden_property_ids,
                                   pbc::RPCResponse& answer) {
    // Runs before the listing so that changes the hook makes to the manager's own properties
    // already show in this answer.
    if (refresh_) refresh_(*properties_);
    if (owner_properties_) add_property_definitions(*owner_properties_, hidden_property_ids, answer);
    add_property_definitions(*properties_, hidden_property_ids, answer);
    // The map is ordered, so methods are listed by name, including the capabilities method when it
    // is registered.
    for (const auto& [name, method] : methods_) {
        auto* description = answer.add_methoddescriptions();
        description->set_name(name);
        description->set_description(method.description.text);
    }
}

void Rpc_manager::process_request(pbc::MessageBase& message) {
    if (!message.has_request() || message.request().type() != pbc::REMOTE_PROCEDURE_CALL ||
        !message.request().HasExtension(pbc::RPCRequestMessage::RPCRequest))
        return;
    // Phase 0 marks an accepted request and phase 1 its end. Messages turned away above trigger
    // neither, and an exception that is not a std::exception skips phase 1.
    if (phase_callback_) phase_callback_(0);
    auto& response = cm::mutable_response_for_request(message);
    const auto& calls = message.request().GetExtension(pbc::RPCRequestMessage::RPCRequest);
    for (const auto& call : calls.requests()) {
        // Added before the call is checked, so a call without a method name or with an unknown one
        // still gets its answer and the order of answers matches the calls.
        auto& answer = cm::add_rpc_response(response, call);
        if (!call.has_method()) {
            cm::add_rpc_missing_method_error(answer, display_name());
            continue;
        }
        const auto method = methods_.find(call.method());
        if (method == methods_.end()) {
            cm::add_rpc_method_error(answer, display_name(), call.method(), "Unhandled RPC method.");
            continue;
        }
        // The try block covers a single call: if the second of three handlers throws, its answer
        // receives the error and the third still runs.
        try {
            method->second.handler(call, answer);
        } catch (const std::exception& exception) {
            cm::add_rpc_method_exception(answer, display_name(), call.method(), exception);
        }
    }
    if (phase_callback_) phase_callback_(1);
}

// Built anew for each error, so it follows the owner's current instance id. Without owner
// properties or that id, the name is returned as given, with a "%s" in it left unfilled.
std::string Rpc_manager::display_name() const {
    if (owner_properties_) {
        if (const auto id = owner_properties_->find_property(instance_id_property_id()))
            return name_.is_format ? format(name_, id->get_string_value()).text : name_.text;
    }
    return name_.text;
}

// Gives the manager's own set; the owner's properties are not reachable through it.
Property_access& Rpc_manager::get_property_access() noexcept { return *properties_; }

} // namespace tavin::cmp::msg
