#pragma once
// The messages through which failures travel downstream: a process error
// for a failure while one input message was processed (it shares that
// input's timestamp), an autonomous error for a failure to produce an output
// on a component's own initiative (fresh timestamp).

#include "tavin/cmp/message.h"
#include "tavin/core/text.h"

namespace tavin::cmp {

class Error_message : public Message {
public:
    ~Error_message() override;

    const Text& error_text() const noexcept { return error_text_; }

protected:
    Error_message(std::string instance_id, Text error_text);

private:
    Text error_text_;
};

class Autonomous_error_message : public Error_message {
public:
    // Logs the failure at Debug, naming the instance.
    Autonomous_error_message(std::string instance_id, Text error_text);

    static const std::string& type_id();
    const std::string& get_type_id() const override { return type_id(); }
};

class Process_error_message : public Error_message {
public:
    // Keeps the input message alive and shares its timestamp object; a null
    // input message throws Invalid_pointer. Logs the failure at Debug,
    // naming the instance and the input pipe.
    Process_error_message(std::string input_pipe_id, Message_ptr input_message, std::string instance_id,
                          Text error_text);

    static const std::string& type_id();
    const std::string& get_type_id() const override { return type_id(); }

    const std::string& input_pipe_id() const noexcept { return input_pipe_id_; }
    // Never null.
    const Message_ptr& input_message() const noexcept { return input_message_; }

private:
    std::string input_pipe_id_;
    Message_ptr input_message_;
};

} // namespace tavin::cmp
