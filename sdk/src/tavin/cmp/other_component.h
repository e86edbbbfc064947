#pragma once
// tavin::cmp::Other_component: the component base of the built-in
// components, with the output operations by which a component emits
// messages on its output pipes.
//
// Each output operation checks its conditions and returns whether the
// message was emitted. A message that fails a condition is dropped, logged
// at Debug (rate-limited per component) and reported as not sent. The
// operations take no lock of the component; the message's slots run in the
// calling thread. They may be called while processing and from the
// component's runnables while it is started.

#include <memory>
#include <string>

#include "tavin/cmp/component.h"

namespace tavin::cmp {

class Other_component : public Component {
public:
    ~Other_component() override;

protected:
    Other_component();
    explicit Other_component(const Property_id_to_value_map& values);

    // Sends a message the component made on its own initiative. Conditions:
    // the output pipe accepts its type, it has a timestamp, no source
    // instance id yet, and the caller holds the only reference. The
    // timestamp is renewed and the source set to this instance id.
    template <typename Kind>
    bool send_output_message(const std::shared_ptr<Kind>& message, const std::string& output_pipe_id) {
        const bool sole_holder = message.use_count() == 1;
        return send_own_output(message, output_pipe_id, sole_holder);
    }

    // Sends an output computed from one input. Conditions: the component
    // takes input (Concurrent or Sequential), the input pipe accepts the
    // input, the output pipe accepts the output, both have timestamps, the
    // output's is not older than the input's, the output has no source yet
    // and only the caller holds it. The output then shares the input's
    // timestamp object and gets this instance id as source.
    template <typename Kind>
    bool send_derived_output_message(const std::string& input_pipe_id, const Message_ptr& input_message,
                                     const std::shared_ptr<Kind>& output_message,
                                     const std::string& output_pipe_id) {
        const bool sole_holder = output_message.use_count() == 1;
        return send_derived_output(input_pipe_id, input_message, output_message, output_pipe_id, sole_holder);
    }

    // Re-emits an existing message unchanged. Conditions: the component
    // takes input, the input pipe accepts the input, the message is set and
    // the output pipe accepts it, both have timestamps of equal value, and
    // the message was not sent by this component (which would loop).
    bool forward_output_message(const std::string& input_pipe_id, const Message_ptr& input_message,
                                const Message_ptr& message, const std::string& output_pipe_id);

private:
    // The holder count is taken from the caller's own pointer, before it is
    // converted to a pointer to the base.
    bool send_own_output(const std::shared_ptr<Message>& message, const std::string& output_pipe_id,
                         bool sole_holder);
    bool send_derived_output(const std::string& input_pipe_id, const Message_ptr& input_message,
                             const std::shared_ptr<Message>& output_message, const std::string& output_pipe_id,
                             bool sole_holder);
    bool dropped(const std::string& output_pipe_id, const char* reason);

    struct Drop_log;
    std::unique_ptr<Drop_log> drop_log_;
};

} // namespace tavin::cmp
