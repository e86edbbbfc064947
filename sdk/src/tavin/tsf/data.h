#pragma once
// tavin::tsf::Data: one base-type message as it enters a transformer: the
// shared guarded message, the stream index it came from (-1 when the
// presentation does not say) and a name (empty when it does not say).
// Filled on construction, then only read by whoever shares it. A
// presentation hands one on for every message, so its members are inline,
// and refills the one it made for the next message once no one else holds
// it.

#include <cstdint>
#include <string>
#include <utility>

#include "tavin/core/base_type_safe.h"
#include "tavin/core/exception.h"

namespace tavin::tsf {

class Data {
public:
    // A null message throws Invalid_pointer.
    Data(Base_type_safe message, std::int32_t stream_index, std::string name)
        : message_(check_pointer(std::move(message))), stream_index_(stream_index), name_(std::move(name)) {}

    // For the holder of the only reference: the same Data with the next
    // message of its stream. A null message throws Invalid_pointer.
    void set_message(const Base_type_safe& message) { message_ = check_pointer(message); }

    const Base_type_safe& message() const noexcept { return message_; }
    std::int32_t stream_index() const noexcept { return stream_index_; }
    const std::string& name() const noexcept { return name_; }

private:
    Base_type_safe message_;
    std::int32_t stream_index_;
    std::string name_;
};

} // namespace tavin::tsf
