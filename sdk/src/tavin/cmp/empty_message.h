#pragma once
// A message without payload: only timing and origin (a timer's tick).

#include "tavin/cmp/message.h"

namespace tavin::cmp {

class Empty_message : public Message {
public:
    Empty_message() = default;

    static const std::string& type_id();
    const std::string& get_type_id() const override { return type_id(); }
};

} // namespace tavin::cmp
