/*
 * Tests the message classes: their synchronization timestamps, type ids, keyed parts and error
 * reports. Timestamps are compared in two ways, by pointer for whether messages share one object
 * and by value for order in time. Process errors take over the timestamp of the input they report
 * on, while autonomous errors get their own. Failed calls are checked for what they leave behind
 * as well as for what they throw.
 */
#include "tavin/cmp/compound_message.h"
#include "tavin/cmp/empty_message.h"
#include "tavin/cmp/error_message.h"
#include "tavin/cmp/exception.h"
#include "tavin/cntr/exception.h"

#include <sstream>

#include <gtest/gtest.h>

#include "tavin/log/logger.h"

namespace tavin::cmp {
namespace {

TEST(Message, TimestampsAreFreshPerMessageAndSharedOnCopy) {
    auto input = std::make_shared<Empty_message>();
    auto output = std::make_shared<Empty_message>();
    ASSERT_NE(input->synchronization_timestamp(), nullptr);
    EXPECT_NE(input->synchronization_timestamp(), output->synchronization_timestamp());
    // Not a strict comparison, because both messages may be made within the same microsecond.
    EXPECT_LE(*input->synchronization_timestamp(), *output->synchronization_timestamp());

    // Two timestamps of one moment are equal values in distinct objects.
    const auto now = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
    // Building both from one time point makes the values equal for certain, which two calls to the
    // clock could not promise.
    const auto a = std::make_shared<const Message_synchronization_timestamp>(now);
    const auto b = std::make_shared<const Message_synchronization_timestamp>(now);
    EXPECT_EQ(*a, *b);
    EXPECT_NE(a, b);

    // Copying shares the pointer, so the two messages now hold the same object.
    output->copy_synchronization_timestamp(*input);
    EXPECT_EQ(output->synchronization_timestamp(), input->synchronization_timestamp());

    // Renewing replaces the output's pointer and leaves the shared object, which the input still
    // uses, as it was.
    output->renew_synchronization_timestamp();
    EXPECT_NE(output->synchronization_timestamp(), input->synchronization_timestamp());
    EXPECT_GE(*output->synchronization_timestamp(), *input->synchronization_timestamp());
    EXPECT_TRUE(output->source_instance_id().empty());
}

TEST(Message, TypeIdsAreStableStrings) {
    const Empty_message empty;
    const Compound_message compound;
    const Autonomous_error_message autonomous("timer_1", Text("no clock"));
    const Process_error_message process("input", std::make_shared<Empty_message>(), "gate_1", Text("bad"));
    // Holds references, so the messages above must outlive the table, and the address checks below
    // see the original strings, not copies.
    struct Case {
        const Message& message;
        const std::string& type_id;
        const char* expected;
    } cases[] = {
        {empty, Empty_message::type_id(), "empty"},
        {compound, Compound_message::type_id(), "compound"},
        {autonomous, Autonomous_error_message::type_id(), "autonomous_error"},
        {process, Process_error_message::type_id(), "process_error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(c.message.get_type_id(), c.expected);
        EXPECT_EQ(&c.message.get_type_id(), &c.message.get_type_id());
        // The id from the object and the static one must be the same string object, not just equal
        // text.
        EXPECT_EQ(&c.message.get_type_id(), &c.type_id);
    }
    EXPECT_EQ(Message::any_type_id(), "any");
    EXPECT_EQ(&Message::any_type_id(), &Message::any_type_id());
}

TEST(CompoundMessage, AddsAndFindsPartsByKey) {
    Compound_message compound;
    const auto a = std::make_shared<Empty_message>();
    const auto b = std::make_shared<Empty_message>();
    compound.add("a", a);
    compound.add("b", b);
    EXPECT_EQ(compound.get_message("a"), a);
    EXPECT_EQ(compound.get_message("b"), b);

    // Caught by hand because EXPECT_THROW would check the type but not the text, which has to name
    // the missing key.
    try {
        compound.get_message("c");
        FAIL() << "no exception";
    } catch (const Message_not_found& e) {
        EXPECT_STREQ(e.what(), "tavin::cmp: No message found with key \"c\".");
    }

    // A duplicate key is refused and the first part stays in place; it is not overwritten.
    EXPECT_THROW(compound.add("a", std::make_shared<Empty_message>()), cntr::Map_insertion_failure);
    EXPECT_EQ(compound.get_message("a"), a);
    EXPECT_THROW(compound.add("n", nullptr), Invalid_pointer);
    // Still two parts: neither the duplicate nor the null message left an entry behind.
    EXPECT_EQ(compound.messages().size(), 2u);
}

TEST(ErrorMessage, ProcessErrorSharesTheInputTimestampAndKeepsItAlive) {
    auto input = std::make_shared<Empty_message>();
    // Taken before the move below, which leaves input empty.
    const auto input_timestamp = input->synchronization_timestamp();
    // A weak pointer watches the input without owning it. After the move the error is its
    // remaining owner, so an expired pointer would mean the error had let it go.
    std::weak_ptr<const Message> weak_input = input;

    const Process_error_message error("in", std::move(input), "gate_1", Text("Input message has incorrect type."));
    EXPECT_EQ(error.synchronization_timestamp(), input_timestamp);
    EXPECT_EQ(error.source_instance_id(), "gate_1");
    EXPECT_EQ(error.input_pipe_id(), "in");
    EXPECT_EQ(error.error_text().text, "Input message has incorrect type.");
    EXPECT_FALSE(weak_input.expired());
    EXPECT_EQ(error.input_message(), weak_input.lock());

    EXPECT_THROW(Process_error_message("in", nullptr, "gate_1", Text("x")), Invalid_pointer);
}

TEST(ErrorMessage, AutonomousErrorHasItsOwnTimestamp) {
    // Made before the error, so it gives a lower bound for the error's timestamp.
    const auto before = std::make_shared<Empty_message>();
    const Autonomous_error_message error("timer_1", Text("Unable to read the clock."));
    EXPECT_NE(error.synchronization_timestamp(), before->synchronization_timestamp());
    EXPECT_GE(*error.synchronization_timestamp(), *before->synchronization_timestamp());
    EXPECT_EQ(error.source_instance_id(), "timer_1");
    EXPECT_EQ(error.error_text().text, "Unable to read the clock.");
}

TEST(ErrorMessage, BothKindsLogAtDebug) {
    // The sink must outlive the process's logging.
    static std::ostringstream out;
    // The sink has to be in place before the errors are made, since constructing them is what
    // writes the log.
    const auto sink = log::add_stdout_sink(out, log::Severity::Debug);
    const Autonomous_error_message autonomous("timer_1", Text("no clock"));
    const Process_error_message process("in", std::make_shared<Empty_message>(), "gate_1", Text("bad input"));
    const auto text = out.str();
    // Searches for a part of the output, so whatever else the logger writes around it does not
    // matter.
    EXPECT_NE(text.find("[Debug] [1x] Component \"timer_1\": Error producing output message:\nno clock"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("[Debug] [1x] Component \"gate_1\": Error processing input message from pipe "
                        "\"in\":\nbad input"),
              std::string::npos)
        << text;
}

} // namespace
} // namespace tavin::cmp
