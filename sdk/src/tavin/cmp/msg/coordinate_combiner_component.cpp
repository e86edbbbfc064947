/*
 * Passes base-type messages through while exchanging coordinates with a store shared by the whole
 * branch. The calls build on each other: do_initialize reads the branch number, do_start fetches
 * and empties the store for it, and do_process updates store and message together before
 * forwarding. Since the store comes from the process-wide registry, a combiner fed with positions
 * can serve another one fed with other data, without a link between them.
 */
#include "tavin/cmp/msg/coordinate_combiner_component.h"

#include <stdexcept>

#include "tavin/cmp/msg/base_type_message.h"
#include "tavin/cmp/msg/branch_registry.h"
#include "tavin/cmp/shared_properties.h"
#include "tavin/msg/system_coordinate.h"
#include "tavin/pb/container/v1/BaseType.pb.h"

namespace tavin::cmp::msg {

Coordinate_combiner_component::Coordinate_combiner_component() {
    // do_initialize makes the same property description again to get its id, so both calls must
    // keep matching arguments.
    const auto branch = make_branch_property(0, std::nullopt);
    add_property(branch.id, branch.make_property());
}

Coordinate_combiner_component::~Coordinate_combiner_component() = default;

Component_info Coordinate_combiner_component::make_component_info() {
    return Component_info(
        "tavin::cmp::msg::Coordinate_combiner_component",
        {{input_pipe_id(), Pipe_info({Base_type_safe_message::type_id()}, Text("Input"),
                                     Text("Location data, data from a second source."))}},
        {{output_pipe_id(),
          Pipe_info({Base_type_safe_message::type_id()}, Text("Output"), Text("Data tagged with GPS or INS data."))}},
        Processing_mode::Concurrent, Text("Coordinate Combiner"),
        Text("The Coordinate Combiner takes the location data from a GPS or INS source and combines it with data "
             "from another data source (video, sound, etc).\n\nThis is helpful in cases where it is required to know "
             "the location of generated data. An example of this is mobile mapping with which geospatial data is "
             "generated; adding attribute information to location data. The Coordinate Combiner tags location data "
             "to the data streams that reside in the same branch.\n\nTo implement this component, create at least two "
             "Coordinate Combiners. Thenlink the location source to one of the Coordinate Combiners and the data "
             "source to the other. Check that the components are part of the same branch."),
        {get_control_keyword()}, "");
}

const std::string& Coordinate_combiner_component::input_pipe_id() {
    static const std::string id = "input";
    return id;
}

const std::string& Coordinate_combiner_component::output_pipe_id() {
    static const std::string id = "output";
    return id;
}

bool Coordinate_combiner_component::do_initialize(const Initialization_context&) {
    const auto property = get_property_access().find_property(make_branch_property(0, std::nullopt).id);
    // A missing property does not fail initialisation; the error comes from do_start, which needs
    // the number.
    branch_ = property ? std::optional(property->get_unsigned_value()) : std::nullopt;
    return true;
}

bool Coordinate_combiner_component::do_start() {
    if (!branch_) throw std::logic_error("Coordinate combiner without a branch.");
    // Restarting one combiner also discards the positions its running neighbours of the same
    // branch have gathered, so their data goes untagged until new ones arrive.
    store_ = get_branch_registry().start(*branch_);
    return true;
}

bool Coordinate_combiner_component::do_process(const std::string& input_pipe_id, const Message_ptr& message,
                                               const std::string&) {
    // Messages of another type are dropped without an error; base_type_safe_of would throw for
    // them.
    if (message->get_type_id() != Base_type_safe_message::type_id()) return true;
    const auto& holder = base_type_safe_of(message.get());
    if (!store_) throw std::logic_error("Coordinate combiner without a branch.");
    // Must precede forwarding, so that receivers get the message with its coordinates already
    // added.
    store_->update(*holder);
    // The same message is passed as input and as output, because it was changed in place and no
    // copy exists.
    return forward_output_message(input_pipe_id, message, message, output_pipe_id());
}

} // namespace tavin::cmp::msg
