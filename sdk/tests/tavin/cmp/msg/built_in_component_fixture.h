#pragma once
// What the tests of the built-in components share: a runner that drives one
// component outside an engine (properties, initialise, start, stop) and
// records what it emits, and readers of the base-type messages it sends.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "support/collector.h"
#include "tavin/cmp/component.h"
#include "tavin/cmp/msg/base_type_message.h"
#include "tavin/cmp/property_value.h"
#include "tavin/pb/container/v1/BaseType.pb.h"

namespace tavin::cmp::msg::test {

// One emitted message, with the output pipe and when it arrived.
struct Output {
    std::string pipe;
    Message_ptr message;
    std::chrono::steady_clock::time_point arrived;
};

class Component_runner {
public:
    // Sets the instance id and records every output pipe of the component.
    explicit Component_runner(std::shared_ptr<Component> component, const std::string& instance_id = "c1");
    // Stops the component.
    ~Component_runner();
    Component_runner(const Component_runner&) = delete;
    Component_runner& operator=(const Component_runner&) = delete;

    // Replaces the values of the property.
    Component_runner& set(const std::string& property_id, Property_values values);
    Component_runner& set(const std::string& property_id, Property_value value) {
        return set(property_id, Property_values{std::move(value)});
    }

    bool initialize();
    bool start();
    bool stop();

    // The outputs once there are at least `count` (10 s at most).
    std::vector<Output> wait_for(std::size_t count) { return outputs_.wait_for(count); }
    std::vector<Output> outputs() { return outputs_.items(); }

    Component& component() noexcept { return *component_; }

private:
    std::shared_ptr<Component> component_;
    tavin::test::Collector<Output> outputs_;
    std::vector<Scoped_connection> connections_;
};

// The messages emitted so far, on any pipe, leaving out error reports.
std::vector<Message_ptr> sent_messages(Component_runner& runner);

// An envelope with one PTZ command per key list, each pressing its keys.
std::shared_ptr<Base_type> make_ptz_presses(const std::vector<std::vector<std::string>>& commands);

// A copy of the envelope of a base-type message, read under its lock. A
// message of another kind throws Bad_down_cast.
pb::container::v1::BaseType read_base_type(const Message_ptr& message);

} // namespace tavin::cmp::msg::test
