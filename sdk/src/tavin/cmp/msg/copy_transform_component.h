#pragma once
// tavin::cmp::msg::Copy_transform_component: the base of the components
// that rewrite every base-type message they get and send the result on
// "output" (the logical transforms, the PTZ button components, the source
// id renamer). Each message is copied under its holder's shared lock, the
// copy rewritten by the derived rule, and sent in a new holder as derived
// from the input, also when nothing changed.
//
// Concurrent: each call works on its own copy; the first-use line is the
// only shared state.

#include <string>

#include "tavin/cmp/msg/base_type_message.h"
#include "tavin/cmp/msg/once_only_log.h"
#include "tavin/cmp/other_component.h"

namespace tavin::cmp::msg {

class Copy_transform_component : public Other_component {
public:
    static const std::string& output_pipe_id();  // "output"

protected:
    // The once-only line written at the first message whose transform
    // reports its work done after a start.
    explicit Copy_transform_component(Text first_use_line);

    // Rewrites the copy; true when the call counts as the component's work
    // for the first-use line (for most rules: at least one value changed).
    virtual bool transform(Base_type& base_type) const = 0;
    // Writes the first-use line, once per start. The instance id is the %s.
    virtual void note_first_use();

    const Text& first_use_line() const noexcept { return first_use_line_; }

    bool do_start() override;
    // A message that is no base-type message throws Bad_down_cast.
    bool do_process(const std::string& input_pipe_id, const Message_ptr& message,
                    const std::string& sender_instance_id) override;

private:
    Text first_use_line_;
    Once_only_log first_use_log_;
};

} // namespace tavin::cmp::msg
