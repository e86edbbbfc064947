/*
 * Stores a description and answers whether a pipe takes a message, both directions sharing one
 * lookup that differs only in the pipe map passed in.
 */
#include "tavin/cmp/component_info.h"

#include "tavin/cmp/text_icon.h"

namespace tavin::cmp {

namespace {

bool pipe_accepts(const Component_info::Pipe_map& pipes, const std::string& pipe_id, const Message_ptr& message) {
    // Must come first: the type id below is read through the message pointer.
    if (!message) return false;
    const auto found = pipes.find(pipe_id);
    return found != pipes.end() && found->second.message_types.contains(message->get_type_id());
}

} // namespace

Component_info::Component_info(std::string class_name, Pipe_map input_pipes, Pipe_map output_pipes,
                               Processing_mode processing_mode, Text display_name, Text description,
                               std::vector<Component_keyword> keywords, std::string icon)
    : class_name_(std::move(class_name)),
      input_pipes_(std::move(input_pipes)),
      output_pipes_(std::move(output_pipes)),
      processing_mode_(processing_mode),
      display_name_(std::move(display_name)),
      description_(std::move(description)),
      keywords_(std::move(keywords)),
      icon_(std::move(icon)) {
    // Reads the members, not the parameters, which have been moved from by now. A given icon is
    // kept; only an empty string gets the text icon.
    if (icon_.empty()) icon_ = make_text_icon(display_name_.text);
}

bool Component_info::input_pipe_accepts(const std::string& pipe_id, const Message_ptr& message) const {
    return pipe_accepts(input_pipes_, pipe_id, message);
}

bool Component_info::output_pipe_accepts(const std::string& pipe_id, const Message_ptr& message) const {
    return pipe_accepts(output_pipes_, pipe_id, message);
}

} // namespace tavin::cmp
