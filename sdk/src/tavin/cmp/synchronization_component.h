#pragma once
// tavin::cmp::Synchronization_component, the Synchronizer: collects the
// messages that stem from one source message (they share one timestamp
// object) from several components and emits them together as one compound
// message, keyed by the instance id of each part's sender. Processes one
// message at a time.

#include <memory>
#include <string>

#include "tavin/cmp/compound_output_message_cache.h"
#include "tavin/cmp/other_component.h"

namespace tavin::cmp {

class Synchronization_component : public Other_component {
public:
    Synchronization_component();
    ~Synchronization_component() override;

    static const Component_info& component_info();
    const Component_info& get_component_info() const override { return component_info(); }

    // Property ids.
    static const std::string& number_of_input_messages_id();
    static const std::string& cache_capacity_id();
    // The pipe ids.
    static const std::string& input_pipe_id();
    static const std::string& output_pipe_id();

protected:
    // Replaces the cache by an empty one sized from the properties.
    bool do_initialize(const Initialization_context& context) override;
    // Empties the cache.
    bool do_stop() override;
    // Adds the message to its group; sends the compound it completes.
    bool do_process_sequentially(const std::string& input_pipe_id, const Message_ptr& message,
                                 const std::string& sender_instance_id) override;

private:
    // Used only under the exclusive processing lock.
    std::unique_ptr<Compound_output_message_cache> cache_;
};

} // namespace tavin::cmp
