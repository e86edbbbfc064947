/*
 * Tests the sink that feeds messages into a scheduler input pipe: first which pipes it can be made
 * for, then what comes out at the other end. The loopback engine joins "in" to "out"
 * synchronously, so a message given to deliver() can be inspected at "out" as soon as the call
 * returns.
 */
#include "tavin/lyr/prs/input_pipe_sink.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "loopback_engine.h"
#include "presentation_fakes.h"
#include "support/log_capture.h"
#include "tavin/sch/scheduler_output.h"

namespace tavin::lyr::prs {
namespace {

using test::Log_capture;
using Severity = log::Severity;

TEST(InputPipeSink, ConnectsOnlyToAnInputPipeOfARunningEngine) {
    const auto engine = std::make_shared<test::Loopback_engine>();
    const struct {
        const char* pipe;
        bool engine_gone;
        Log_capture::Record record;
    } cases[] = {
        {"in", true,
         {Severity::Warning,
          "T: Cannot connect to scheduler input pipe 'in' because scheduler engine access is not available."}},
        {"none", false, {Severity::Warning, "T: Cannot connect to 'none' because it is not available."}},
        {"out", false, {Severity::Warning, "T: Cannot connect to 'out' because it is not an input pipe."}},
        {"in", false, {Severity::Debug, "T: Connected to input pipe 'in'."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pipe);
        // The empty weak pointer stands for an engine that no longer exists.
        const auto access = c.engine_gone ? std::weak_ptr<Scheduler_engine_access>() : engine;
        const Log_capture log;
        const auto sink = make_input_pipe_sink("T", access, c.pipe);
        // The only Debug record belongs to the case that connects, so the severity doubles as the
        // expected result: a failure yields null and a warning.
        EXPECT_EQ(sink != nullptr, c.record.severity == Severity::Debug);
        EXPECT_EQ(log.records(), std::vector<Log_capture::Record>{c.record});
    }
}

TEST(InputPipeSink, FeedsTheSharedMessageIntoThePipelineNamedAfterItsSource) {
    const auto engine = std::make_shared<test::Loopback_engine>();
    std::mutex mutex;
    std::vector<std::shared_ptr<const cmp::Message>> published;
    // Declared after the mutex and the vector, so it is destroyed, and the receiver disconnected,
    // before the data its callback uses.
    const Scoped_connection connection = engine->find_pipe("out")->connect_receiver(
        [&](const std::shared_ptr<const sch::Scheduler_output>& output) {
            std::lock_guard lock(mutex);
            published.push_back(output->get_messages().at("out"));
        });
    const auto sink = make_input_pipe_sink("T", engine, "in");
    ASSERT_TRUE(sink);

    const auto data = test::data_from("cam1");
    sink->deliver(data);  // the engine is synchronous: delivered on return

    // Taken only after deliver(): the callback has run on this same thread and locked the mutex
    // itself, so holding it earlier would block.
    std::lock_guard lock(mutex);
    ASSERT_EQ(published.size(), 1u);
    // The pipe carries general messages; the cast checks that the sink wrapped the data as a
    // base-type message.
    const auto* message = dynamic_cast<const cmp::msg::Base_type_safe_message*>(published[0].get());
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->source_instance_id(), "cam1");
    // Compares pointers, not contents: the very object handed in comes out, so it was shared and
    // not copied.
    EXPECT_EQ(message->base_type_safe(), data);
    // Null is refused with an exception before anything is published.
    EXPECT_THROW(sink->deliver(nullptr), Invalid_pointer);
}

} // namespace
} // namespace tavin::lyr::prs
