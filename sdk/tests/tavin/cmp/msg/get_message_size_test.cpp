/*
 * Checks that the size reported for a message is the serialized size of the base type it carries,
 * and zero where it carries none. One table feeds both get_message_size and the bus's
 * Message_size_computer, so the two have to agree on each row.
 */
#include "tavin/cmp/msg/get_message_size.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tavin/cmp/empty_message.h"
#include "tavin/cmp/msg/base_type_message.h"
#include "tavin/pb/container/v1/BaseType.pb.h"
#include "tavin/sch/bus/back/message_size_computer.h"

namespace {

using tavin::cmp::Message;
using tavin::cmp::msg::Base_type;
using tavin::cmp::msg::get_message_size;

std::shared_ptr<Base_type> base_type(const std::string& source_id) {
    auto value = std::make_shared<Base_type>();
    value->set_sourceid(source_id);
    return value;
}

// Claims the guarded base-type kind without being one.
class Impostor : public Message {
public:
    // The id matches while the dynamic type does not, so a cast made on the id alone would read a
    // wrong object.
    const std::string& get_type_id() const override { return tavin::cmp::msg::Base_type_safe_message::type_id(); }
};

TEST(GetMessageSize, CountsTheSerializedBaseTypeOnly) {
    const struct {
        const char* name;
        std::shared_ptr<const Message> message;
        // One tag byte, the length, then the text: 300 is above 127 and needs a two-byte length,
        // hence 1 + 2 + 300.
        std::uint64_t size;
    } cases[] = {
        {"empty pointer", nullptr, 0},
        {"base type", std::make_shared<tavin::cmp::msg::Base_type_message>(base_type("abc")), 5},  // 0a 03 a b c
        {"guarded base type",
         std::make_shared<tavin::cmp::msg::Base_type_safe_message>(
             std::make_shared<tavin::cmp::msg::Base_type_safe>(base_type(std::string(300, 's')))),
         303},  // 0a ac 02 and 300 bytes
        {"other kind", std::make_shared<tavin::cmp::Empty_message>(), 0},
        {"class not matching its type id", std::make_shared<Impostor>(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(get_message_size(c.message), c.size);
        EXPECT_EQ(tavin::sch::bus::back::Message_size_computer{}({c.message, "sender"}), c.size);
    }
}

} // namespace
