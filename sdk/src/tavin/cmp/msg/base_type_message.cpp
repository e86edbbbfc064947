#include "tavin/cmp/msg/base_type_message.h"

namespace tavin::cmp::msg {

Base_type_message::Base_type_message(std::shared_ptr<Base_type> base_type)
    : base_type_(check_pointer(std::move(base_type))) {}

const std::string& Base_type_message::type_id() {
    static const std::string id = "base_type";
    return id;
}

Base_type_safe_message::Base_type_safe_message(std::shared_ptr<Base_type_safe> holder)
    : holder_(check_pointer(std::move(holder))) {}

const std::string& Base_type_safe_message::type_id() {
    static const std::string id = "base_type_safe";
    return id;
}

} // namespace tavin::cmp::msg
