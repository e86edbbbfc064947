/*
 * Routes a message to one of eight output pipes by looking up its stream index in a configured
 * list. The position of the match in routes_ picks the pipe id at the same position, so the two
 * lists are tied by order alone. The constructor fills routes_ with a default, initialization
 * replaces it from the property, and processing only reads it.
 */
#include "tavin/cmp/msg/stream_desequencer_component.h"

#include <algorithm>
#include <exception>
#include <optional>

#include "tavin/cmp/msg/base_type_message.h"
#include "tavin/cmp/stream_index.h"
#include "tavin/log/entry.h"
#include "tavin/pb/container/v1/BaseType.pb.h"

namespace tavin::cmp::msg {

namespace {

// Read in step with output_pipe_ids(), so it needs at least as many entries as there are pipes;
// with fewer, make_component_info() would read past its end.
const char* const ordinals[] = {"first", "second", "third", "fourth", "fifth", "sixth", "seventh", "eighth"};

} // namespace

Stream_desequencer_component::Stream_desequencer_component() {
    const Stream_index_list defaults("1,2,3,4,5,6,7,8");
    // Set before the property is added, so the default routes stand even when adding it throws.
    // Such a failure is logged and construction goes on.
    routes_ = defaults.parts;
    try {
        add_stream_index_property(defaults.text, *this);
    } catch (const std::exception& e) {
        log::Entry(log::Severity::Error).write(format(Text::format("Could not create component properties: %s"), e.what()));
    }
}

Component_info Stream_desequencer_component::make_component_info() {
    Component_info::Pipe_map outputs;
    // i counts from 0 and the labels from 1: i = 0 joins "output_1", "Output 1" and "first".
    for (std::size_t i = 0; i < output_pipe_ids().size(); ++i)
        outputs.emplace(output_pipe_ids()[i],
                        Pipe_info({Base_type_safe_message::type_id()}, Text("Output " + std::to_string(i + 1)),
                                  Text(std::string("Messages containing the ") + ordinals[i] + " stream.")));
    return Component_info(
        "tavin::cmp::msg::Stream_desequencer_component",
        {{input_pipe_id(), Pipe_info({Base_type_safe_message::type_id()}, Text("Input"),
                                     Text("Messages containing multiple streams."))}},
        std::move(outputs), Processing_mode::Sequential, Text("Stream Desequencer"),
        Text("Desequences messages base on stream index."), {get_control_keyword()}, "");
}

const std::string& Stream_desequencer_component::input_pipe_id() {
    static const std::string id = "input";
    return id;
}

const std::vector<std::string>& Stream_desequencer_component::output_pipe_ids() {
    static const std::vector<std::string> ids{"output_1", "output_2", "output_3", "output_4",
                                              "output_5", "output_6", "output_7", "output_8"};
    return ids;
}

bool Stream_desequencer_component::do_initialize(const Initialization_context&) {
    routes_ = get_stream_index_list(get_property_access()).parts;
    return true;
}

bool Stream_desequencer_component::do_process_sequentially(const std::string& input_pipe_id,
                                                           const Message_ptr& message, const std::string&) {
    const auto& holder = base_type_safe_of(message.get());
    // The optional tells a missing index from one that is an empty text. The text is copied out in
    // an inner scope, so the read access has ended before the message is forwarded.
    std::optional<std::string> stream_index;
    {
        const auto base_type = holder->read();
        // Both sizes are checked first because element 0 must exist to be read. Further data items
        // and further indices do not affect the route.
        if (base_type->data_size() > 0 && base_type->data(0).streamindices_size() > 0)
            stream_index = base_type->data(0).streamindices(0);
    }
    if (!stream_index) return true;  // nothing to route by
    // Indices are compared as text, so "1" and "01" differ. With the default list, "3" is found at
    // offset 2 and leaves on "output_3".
    const auto found = std::find(routes_.begin(), routes_.end(), *stream_index);
    if (found == routes_.end()) return true;
    // The list may be longer than the set of pipes, hence the checked at(): a match on a ninth
    // text has offset 8 and throws.
    const auto& output = output_pipe_ids().at(static_cast<std::size_t>(found - routes_.begin()));
    return forward_output_message(input_pipe_id, message, message, output);
}

} // namespace tavin::cmp::msg
