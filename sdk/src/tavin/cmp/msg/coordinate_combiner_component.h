#pragma once
// tavin::cmp::msg::Coordinate_combiner_component: tags data with the last
// known position. All combiners of one branch, in any pipeline, share one
// store (Branch_registry): each passing base-type message first stores its
// own system coordinates, then receives, in place, the stored ones of the
// types it lacks, and is forwarded on "output". A start of any combiner of
// the branch empties the branch's store.
//
// Concurrent: the store has its own lock; the message is changed under its
// writer lock, so every holder of it sees the appended coordinates.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "tavin/cmp/msg/built_in_component.h"

namespace tavin::msg {
class System_coordinate;
}

namespace tavin::cmp::msg {

class Coordinate_combiner_component : public Built_in_component<Coordinate_combiner_component> {
public:
    Coordinate_combiner_component();
    ~Coordinate_combiner_component() override;

    static Component_info make_component_info();

    static const std::string& input_pipe_id();   // "input"
    static const std::string& output_pipe_id();  // "output"

protected:
    // No "branch" property leaves the branch unset.
    bool do_initialize(const Initialization_context& context) override;
    // An unset branch throws std::logic_error.
    bool do_start() override;
    bool do_process(const std::string& input_pipe_id, const Message_ptr& message,
                    const std::string& sender_instance_id) override;

private:
    std::optional<std::uint32_t> branch_;
    // The branch's store, taken at start; read only while started.
    std::shared_ptr<tavin::msg::System_coordinate> store_;
};

} // namespace tavin::cmp::msg
