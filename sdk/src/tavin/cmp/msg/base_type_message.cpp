/*
 * Wraps protobuf payloads as messages in two forms, one around the payload itself and one around a
 * holder that is accessed through read(). Both constructors refuse a null pointer, which lets the
 * size methods dereference without a check.
 */
#include "tavin/cmp/msg/base_type_message.h"

#include <typeinfo>

#include "tavin/core/exception.h"
#include "tavin/pb/container/v1/BaseType.pb.h"

namespace tavin::cmp::msg {

Base_type_message::Base_type_message(std::shared_ptr<Base_type> base_type)
    : base_type_(check_pointer(std::move(base_type))) {}

const std::string& Base_type_message::type_id() {
    static const std::string id = "base_type";
    return id;
}

std::uint64_t Base_type_message::statistics_size() const { return base_type_->ByteSizeLong(); }

Base_type_safe_message::Base_type_safe_message(std::shared_ptr<Base_type_safe> holder)
    : holder_(check_pointer(std::move(holder))) {}

const std::string& Base_type_safe_message::type_id() {
    static const std::string id = "base_type_safe";
    return id;
}

// A temporary returned by read() lives until the end of the full expression, so it outlasts the
// size computation.
std::uint64_t Base_type_safe_message::statistics_size() const { return holder_->read()->ByteSizeLong(); }

namespace detail {

const std::shared_ptr<Base_type_safe>& base_type_safe_of_other(const Message* message) {
    // The pointer form of dynamic_cast yields null for a null message as well as for another kind,
    // so both end in Bad_down_cast.
    const auto* safe = dynamic_cast<const Base_type_safe_message*>(message);
    if (!safe) throw Bad_down_cast();
    return safe->base_type_safe();
}

} // namespace detail

// Each call makes a new holder. The message's own null check sees only that holder, so a null
// payload is left to the Base_type_safe constructor.
std::shared_ptr<Base_type_safe_message> make_base_type_safe_message(std::shared_ptr<Base_type> base_type) {
    return std::make_shared<Base_type_safe_message>(std::make_shared<Base_type_safe>(std::move(base_type)));
}

} // namespace tavin::cmp::msg
