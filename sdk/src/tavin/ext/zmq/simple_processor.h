#pragma once
// tavin::ext::zmq::Simple_processor: the processor of a Zmq_server that
// only takes messages (SUB and PULL): one function called with each
// decoded message, on the server's loop thread, one message at a time.
// What the function does with the message is its owner's; it may keep the
// holder.

#include <functional>
#include <utility>

namespace tavin::ext::zmq {

template <typename Holder>
class Simple_processor {
public:
    using Function = std::function<void(const Holder&)>;

    explicit Simple_processor(Function function) : function_(std::move(function)) {}

    // Calls the function; an empty one throws std::bad_function_call.
    void process(const Holder& message) const { function_(message); }

private:
    Function function_;
};

} // namespace tavin::ext::zmq
