/*
 * Builds the two kinds of error message and logs each failure as a side effect of construction.
 * The base constructor stores the text and stamps the origin first. The derived constructors then
 * log from the stored members, because their own arguments have been moved away by that time.
 */
#include "tavin/cmp/error_message.h"

#include "tavin/core/exception.h"
#include "tavin/log/entry.h"

namespace tavin::cmp {

namespace {

void log_debug(const Text& text) { log::Entry(log::Severity::Debug).write(text); }

} // namespace

Error_message::Error_message(std::string instance_id, Text error_text) : error_text_(std::move(error_text)) {
    set_source_instance_id(std::move(instance_id));
}

Error_message::~Error_message() = default;

Autonomous_error_message::Autonomous_error_message(std::string instance_id, Text error_text)
    : Error_message(std::move(instance_id), std::move(error_text)) {
    // The this-> is needed because the moved-from parameter hides the method of the same name.
    log_debug(format(Text::format("Component \"%s\": Error producing output message:\n%s"), source_instance_id(),
                     this->error_text().text));
}

const std::string& Autonomous_error_message::type_id() {
    static const std::string id = "autonomous_error";
    return id;
}

Process_error_message::Process_error_message(std::string input_pipe_id, Message_ptr input_message,
                                             std::string instance_id, Text error_text)
    : Error_message(std::move(instance_id), std::move(error_text)),
      input_pipe_id_(std::move(input_pipe_id)),
      input_message_(check_pointer(std::move(input_message))) {
    // Replaces the fresh timestamp that the Message constructor made, so that the error can be
    // grouped with other messages derived from the same input.
    copy_synchronization_timestamp(*input_message_);
    log_debug(format(Text::format("Component \"%s\": Error processing input message from pipe \"%s\":\n%s"),
                     source_instance_id(), input_pipe_id_, this->error_text().text));
}

const std::string& Process_error_message::type_id() {
    static const std::string id = "process_error";
    return id;
}

} // namespace tavin::cmp
