#pragma once
// Component messages that carry base-type data: the plain form, which
// plug-ins may send, and the guarded form, by which data travels between
// the built-in components and the scheduler's pipes. The guarded data is
// read under the holder's shared lock.

#include <memory>
#include <typeinfo>

#include "tavin/cmp/message.h"
#include "tavin/core/reader_writer_safe.h"

namespace tavin::pb::container::v1 {
class BaseType;
}

namespace tavin::cmp::msg {

using Base_type = ::tavin::pb::container::v1::BaseType;
using Base_type_safe = Reader_writer_safe<Base_type>;

class Base_type_message : public Message {
public:
    // A null pointer throws Invalid_pointer.
    explicit Base_type_message(std::shared_ptr<Base_type> base_type);

    static const std::string& type_id();
    const std::string& get_type_id() const override { return type_id(); }
    // The serialized size of the BaseType.
    std::uint64_t statistics_size() const override;

    // Never null.
    const std::shared_ptr<Base_type>& base_type() const noexcept { return base_type_; }

private:
    std::shared_ptr<Base_type> base_type_;
};

class Base_type_safe_message : public Message {
public:
    // A null holder throws Invalid_pointer.
    explicit Base_type_safe_message(std::shared_ptr<Base_type_safe> holder);

    static const std::string& type_id();
    const std::string& get_type_id() const override { return type_id(); }
    // The serialized size of the BaseType, read under the holder's shared
    // lock.
    std::uint64_t statistics_size() const override;

    // Never null.
    const std::shared_ptr<Base_type_safe>& base_type_safe() const noexcept { return holder_; }

private:
    std::shared_ptr<Base_type_safe> holder_;
};

namespace detail {
// `base_type_safe_of` for anything but the exact class.
const std::shared_ptr<Base_type_safe>& base_type_safe_of_other(const Message* message);
} // namespace detail

// The data of a message that is a Base_type_safe_message; anything else,
// null included, throws Bad_down_cast. Inline for the exact class, which
// is what the message path carries: one comparison of type names' addresses.
inline const std::shared_ptr<Base_type_safe>& base_type_safe_of(const Message* message) {
    if (message && typeid(*message) == typeid(Base_type_safe_message)) [[likely]]
        return static_cast<const Base_type_safe_message*>(message)->base_type_safe();
    return detail::base_type_safe_of_other(message);
}

// A new message around a new holder of the envelope, held by nothing but
// the returned pointer, ready for sending. A null envelope throws
// Invalid_pointer.
std::shared_ptr<Base_type_safe_message> make_base_type_safe_message(std::shared_ptr<Base_type> base_type);

} // namespace tavin::cmp::msg
