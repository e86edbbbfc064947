#include "tavin/cmp/msg/base_type_message.h"

#include <gtest/gtest.h>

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

    const Base_type_safe_message safe(std::make_shared<Base_type_safe>(data));
    EXPECT_EQ(safe.get_type_id(), "base_type_safe");
    EXPECT_EQ(&safe.get_type_id(), &Base_type_safe_message::type_id());
    EXPECT_EQ(safe.base_type_safe()->read()->sourceid(), "camera_1");

    EXPECT_THROW(Base_type_message(nullptr), Invalid_pointer);
    EXPECT_THROW(Base_type_safe_message(nullptr), Invalid_pointer);
}

} // namespace
} // namespace tavin::cmp::msg
