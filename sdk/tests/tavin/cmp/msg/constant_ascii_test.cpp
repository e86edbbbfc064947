/*
 * Checks how Constant_ascii turns its configured text into bytes and when an incoming message
 * makes it send them. Each case builds a fresh runner, sets the properties before initialize() and
 * start(), then feeds one message to the pipe "input" and reads what came out. The decoding cases
 * also call decode_text() directly, which holds the static function and the sent buffer to the
 * same expected bytes.
 */
#include "tavin/cmp/msg/constant_ascii.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "built_in_component_fixture.h"
#include "support/command.h"
#include "tavin/cmp/msg/base_type_message.h"

namespace tavin::cmp::msg {
namespace {

using test::Component_runner;
namespace pbs = pb::container::v1::sensors;

// Each inner list becomes one sensor with doubles only: {{0.0}, {2.0}} gives sensor 0 with 0.0 and
// sensor 1 with 2.0.
Message_ptr with_sensors(std::vector<std::vector<double>> sensors) {
    auto base_type = std::make_shared<Base_type>();
    for (const auto& values : sensors) {
        auto* sensor = base_type->add_sensors();
        for (double v : values) sensor->add_doublevalue(v);
    }
    return make_base_type_safe_message(base_type);
}

TEST(ConstantAscii, DecodesHexLikeXxdAndAppendsTheLineEnd) {
    int status = -1;
    const auto abc = tavin::test::run_command("printf 414243 | xxd -r -p", status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(abc, "ABC");
    // The explicit length 2 keeps the leading NUL; built from the pointer alone, the string would
    // end there and be empty.
    const std::string zero("\0\xff", 2);
    struct Case {
        const char* text;
        bool newline;
        std::string bytes;
    };
    // The prefix is case-sensitive, so "0X41" stays four plain characters, while hex digits may be
    // lower case. With newline set, a space and a line feed follow the decoded bytes: "ABC"
    // becomes the five bytes "ABC \n".
    const Case cases[] = {
        {"0x414243", false, abc},     {"0x414243", true, abc + " \n"}, {"0x4a", false, "J"},
        {"0x00ff", false, zero},      {"0x", false, ""},               {"0X41", false, "0X41"},
        {"plain", true, "plain \n"},  {"", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Constant_ascii::decode_text(c.text, c.newline), c.bytes);
        Component_runner runner(std::make_shared<Constant_ascii>(), "ca");
        runner.set("ascii buffer id", std::string(c.text)).set("newline", c.newline);
        ASSERT_TRUE(runner.initialize() && runner.start());
        // The value 1.0 is above the sending threshold of 0.5, so each case expects exactly one
        // output.
        const auto input = with_sensors({{1.0}});
        ASSERT_TRUE(runner.component().process("input", input, "src"));
        const auto outputs = runner.outputs();
        ASSERT_EQ(outputs.size(), 1u);
        EXPECT_EQ(*outputs[0].message->synchronization_timestamp(), *input->synchronization_timestamp());
        const auto got = test::read_base_type(outputs[0].message);
        EXPECT_EQ(got.sourceid(), "ca");
        ASSERT_EQ(got.data_size(), 1);
        // Presence is checked apart from content, because "0x" and "" give zero bytes and must
        // still send a data entry with a buffer.
        EXPECT_TRUE(got.data(0).has_buffer());
        EXPECT_EQ(got.data(0).buffer(), c.bytes);
        EXPECT_EQ(got.data(0).metadata().codec().majortype(), pb::container::v1::data::Codec_CodecType_TEXT);
    }
    // An odd number of digits (one or three) or a non-hex digit makes initialize() fail.
    for (const char* bad : {"0x4", "0x4g", "0x414"}) {
        SCOPED_TRACE(bad);
        Component_runner runner(std::make_shared<Constant_ascii>(), "ca");
        EXPECT_FALSE(runner.set("ascii buffer id", std::string(bad)).initialize());
    }
}

TEST(ConstantAscii, SendsForAFirstValueOfAtLeastOneHalf) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::int32_t index;
        Message_ptr message;
        bool sends;
    };
    auto ints_only = std::make_shared<Base_type>();
    ints_only->add_sensors()->add_intvalue(7);
    // NaN fails every ordered comparison, so it counts as below one half.
    const Case cases[] = {
        {"exactly one half", 0, with_sensors({{0.5}}), true},
        {"just below", 0, with_sensors({{0.49999}}), false},
        {"NaN", 0, with_sensors({{nan}}), false},
        {"only the first value counts", 0, with_sensors({{0.0, 1.0}}), false},
        {"integers only", 0, make_base_type_safe_message(ints_only), false},
        {"index picks the sensor", 1, with_sensors({{0.0}, {2.0}}), true},
        {"index beyond the sensors", 2, with_sensors({{1.0}, {1.0}}), false},
        {"negative index", -1, with_sensors({{1.0}}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Component_runner runner(std::make_shared<Constant_ascii>(), "ca");
        ASSERT_TRUE(runner.set("sensor index id", c.index).initialize() && runner.start());
        // process() succeeds even where nothing is sent; an index outside the sensors is no error.
        ASSERT_TRUE(runner.component().process("input", c.message, "src"));
        EXPECT_EQ(test::sent_messages(runner).size(), c.sends ? 1u : 0u);
    }
}

} // namespace
} // namespace tavin::cmp::msg
