#pragma once
// tavin::cmp::msg::Rpc_manager: the reusable endpoint of remote procedure
// calls. It keeps a table of named methods and a set of properties that
// clients may see, runs the method of each RPCRequest of a control message
// and collects answers and errors in the message's response, one
// RPCResponse per request, in request order.
//
// Configure (properties, methods) before use: the method table is not
// locked. The property set has its own lock.
//
//   Rpc_manager manager(Text("Scheduler_engine_node"));
//   manager.add_shared_property("rpc-clients", clients);
//   manager.add_get_capabilities_method(cmp::get_common_property_ids());
//   manager.process_request(*writer);   // under the message's exclusive lock

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>

#include "tavin/cmp/property_fwd.h"
#include "tavin/cmp/property_owner.h"
#include "tavin/core/text.h"

namespace tavin::pb::controlmessages::v1 {
class MessageBase;
class RPCRequest;
class RPCResponse;
} // namespace tavin::pb::controlmessages::v1

namespace tavin::cmp {
class Property_access;
namespace pimpl {
class Property_manager;
}
} // namespace tavin::cmp

namespace tavin::cmp::msg {

class Rpc_manager : public Property_owner {
public:
    using Handler =
        std::function<void(const ::tavin::pb::controlmessages::v1::RPCRequest&, ::tavin::pb::controlmessages::v1::RPCResponse&)>;
    using Refresh = std::function<void(Property_access&)>;
    using Phase_callback = std::function<void(const int&)>;

    struct Method {
        Handler handler;
        Text description;
    };

    // `name` names the owner in error texts; it may be a template whose one
    // "%s" takes the owner's instance id.
    explicit Rpc_manager(Text name);
    ~Rpc_manager() override;
    Rpc_manager(const Rpc_manager&) = delete;
    Rpc_manager& operator=(const Rpc_manager&) = delete;

    // The RPC-visible properties; duplicate and missing ids fail as in the
    // property manager.
    void add_property(const std::string& id, std::unique_ptr<Property> property) override;
    void replace_property(const std::string& id, std::unique_ptr<Property> property) override;
    void add_shared_property(const std::string& id, Property_ptr property);

    // Inserts the method, or replaces handler and description of a method
    // of that name.
    void add_method(const std::string& name, Handler handler, Text description);
    // The method "get_capabilities", which lists the visible properties
    // (except the hidden ids) and the methods.
    void add_get_capabilities_method(std::unordered_set<std::string> hidden_property_ids);

    // Fills the answer with the visible properties (the owner's first, then
    // the manager's own, hidden ids left out) and the method table.
    void get_capabilities(const ::tavin::pb::controlmessages::v1::RPCRequest& request,
                          const std::unordered_set<std::string>& hidden_property_ids,
                          ::tavin::pb::controlmessages::v1::RPCResponse& answer);

    // Runs the calls of a REMOTE_PROCEDURE_CALL request; any other message
    // is left untouched. A method's std::exception becomes an error of its
    // RPCResponse and the next call still runs; other exceptions propagate.
    void process_request(::tavin::pb::controlmessages::v1::MessageBase& message);

    // The owner's name for error texts, filled with the owner's instance id
    // when the owner's properties are set and have one.
    std::string display_name() const;

    // Optional hooks of an owner that embeds the manager.
    void set_owner_properties(Property_access* owner_properties) noexcept { owner_properties_ = owner_properties; }
    void set_refresh(Refresh refresh) { refresh_ = std::move(refresh); }
    void set_phase_callback(Phase_callback callback) { phase_callback_ = std::move(callback); }

    Property_access& get_property_access() noexcept;

private:
    Text name_;
    Property_access* owner_properties_ = nullptr;
    std::unique_ptr<pimpl::Property_manager> properties_;
    Refresh refresh_;
    std::map<std::string, Method> methods_;
    Phase_callback phase_callback_;
};

} // namespace tavin::cmp::msg
