/*
 * Builds a component description with two inputs and two outputs, and records what a component
 * sends. The constructor fills the description from the processing mode before it sets the
 * instance id. Callbacks append messages under the recorder's mutex, and tests read them back as a
 * copy.
 */
#include "probe_component_fixture.h"

namespace tavin::cmp::test {

namespace {

Component_info make_probe_info(Processing_mode mode) {
    return Component_info(
        "tavin::cmp::test::Probe_component",
        {{"in", Pipe_info({"empty"}, Text("In"), Text("Empty messages."))},
         {"any_in", Pipe_info({"any"}, Text("Any in"), Text("Everything."))}},
        {{"out1", Pipe_info({"any"}, Text("Out 1"), Text("Everything."))},
         {"out2", Pipe_info({"empty"}, Text("Out 2"), Text("Empty messages."))}},
        mode, Text("Probe"), Text("A component for tests."), {get_control_keyword()}, "");
}

} // namespace

Probe_component::Probe_component(Processing_mode mode, const std::string& instance_id)
    : info_(make_probe_info(mode)) {
    set_instance_id(get_property_access(), instance_id);
}

void Output_recorder::connect(Component& component) {
    for (const auto& [id, pipe] : component.get_component_info().output_pipes()) {
        const std::string pipe_id = id;
        // The callback keeps a bare pointer to this recorder. connections_ is declared after the
        // mutex and the outputs, so it is destroyed before them.
        connections_.emplace_back(
            component.connect_output_pipe(pipe_id, [this, pipe_id](const Message_ptr& message, const std::string& sender) {
                std::lock_guard lock(mutex_);
                outputs_.push_back({pipe_id, message, sender});
            }));
    }
}

std::vector<Output_recorder::Output> Output_recorder::outputs() const {
    std::lock_guard lock(mutex_);
    return outputs_;
}

} // namespace tavin::cmp::test
