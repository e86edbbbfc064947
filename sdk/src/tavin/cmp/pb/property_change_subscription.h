#pragma once
// tavin::cmp::pb::Property_change_subscription: keeps the pipeline
// definition in force in step with property changes made while its engine
// runs. Each subscribed component's properties are watched; a change
// rewrites the values of that property in every component definition of
// the pipeline whose Name is the component's instance id. A definition
// without a Property of that key is left as it is.
//
// The engine node holds one record per engine. A change after the
// component, the pipeline or the record is gone does nothing. Thread-safe;
// the rewrite runs on the thread that changed the property, under the
// pipeline's lock.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <boost/signals2/connection.hpp>

namespace tavin::cmp {
class Component;
}

namespace tavin::cmp::pb {

class Pipeline_in_force;

class Property_change_subscription : public std::enable_shared_from_this<Property_change_subscription> {
public:
    Property_change_subscription() = default;
    // Disconnects every receiver.
    ~Property_change_subscription();
    Property_change_subscription(const Property_change_subscription&) = delete;
    Property_change_subscription& operator=(const Property_change_subscription&) = delete;

    // The pipeline that changes are written into (held weakly).
    void set_pipeline(const std::shared_ptr<Pipeline_in_force>& pipeline);

    // Watches every property of the component. An empty pointer throws
    // Invalid_pointer; an instance id already subscribed throws
    // cntr::Map_insertion_failure.
    void subscribe(const std::shared_ptr<Component>& component);

private:
    void on_change(const std::string& instance_id, const std::string& property_id);

    std::mutex mutex_;
    std::map<std::string, std::weak_ptr<Component>> components_;
    std::vector<boost::signals2::scoped_connection> connections_;
    std::weak_ptr<Pipeline_in_force> pipeline_;
};

// Registers a component of a running engine for change tracking.
void subscribe_property_changes(const std::shared_ptr<Property_change_subscription>& record,
                                const std::shared_ptr<Component>& component);

} // namespace tavin::cmp::pb
