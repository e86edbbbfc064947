/*
 * Tests the two messages that carry base-type data, one holding the data directly and one holding
 * it in a Base_type_safe, and the function base_type_safe_of that gets the holder back from a
 * message pointer. Results are compared as pointers, so handing out a copy of the holder would
 * fail.
 */
#include "tavin/cmp/msg/base_type_message.h"

#include <gtest/gtest.h>

#include "tavin/cmp/empty_message.h"
#include "tavin/core/exception.h"
#include "tavin/pb/container/v1/BaseType.pb.h"

namespace tavin::cmp::msg {
namespace {

TEST(BaseTypeMessage, CarriesDataAndRefusesNull) {
    auto data = std::make_shared<Base_type>();
    data->set_sourceid("camera_1");
    const Base_type_message plain(data);
    EXPECT_EQ(plain.get_type_id(), "base_type");
    EXPECT_EQ(&plain.get_type_id(), &Base_type_message::type_id());
    EXPECT_EQ(plain.base_type()->sourceid(), "camera_1");

    // The holder is built on the same data object, so the source id set above must be readable
    // through it.
    const Base_type_safe_message safe(std::make_shared<Base_type_safe>(data));
    EXPECT_EQ(safe.get_type_id(), "base_type_safe");
    EXPECT_EQ(&safe.get_type_id(), &Base_type_safe_message::type_id());
    EXPECT_EQ(safe.base_type_safe()->read()->sourceid(), "camera_1");

    EXPECT_THROW(Base_type_message(nullptr), Invalid_pointer);
    EXPECT_THROW(Base_type_safe_message(nullptr), Invalid_pointer);
}

// A class of its own that is still a guarded base-type message.
class Derived_safe_message : public Base_type_safe_message {
public:
    using Base_type_safe_message::Base_type_safe_message;
};

TEST(BaseTypeMessage, GivesTheDataOfGuardedMessagesOnly) {
    const auto holder = std::make_shared<Base_type_safe>(std::make_shared<Base_type>());
    const Base_type_safe_message exact(holder);
    // A check for the exact type id or class would turn this one away; a subclass has to be
    // accepted as well.
    const Derived_safe_message derived(holder);
    EXPECT_EQ(base_type_safe_of(&exact), holder);
    EXPECT_EQ(base_type_safe_of(&derived), holder);

    const Base_type_message plain(std::make_shared<Base_type>());
    const Empty_message empty;
    EXPECT_THROW(base_type_safe_of(&plain), Bad_down_cast);
    EXPECT_THROW(base_type_safe_of(&empty), Bad_down_cast);
    // Null is reported as a failed cast, not as the Invalid_pointer the constructors throw.
    EXPECT_THROW(base_type_safe_of(nullptr), Bad_down_cast);
}

} // namespace
} // namespace tavin::cmp::msg
