/*
 * Drives a small real GStreamer pipeline through the base class and judges it mostly by the log
 * lines it leaves. The tests follow one path: run, wait for a log line that shows how far the
 * pipeline has got, stop, then count lines to see how many threads, errors and restarts there
 * were. The log is a single shared instance, so it is cleared before each test and between phases
 * of a test; otherwise the exact counts would include earlier runs.
 */
#include "tavin/gui/gst/pipeline_base.h"

#include <atomic>
#include <chrono>
#include <string>

#include <gmock/gmock.h>
#include <gst/gst.h>

#include "gst_log.h"
#include "support/log_capture.h"

namespace tavin::gui::gst {
namespace {

using namespace std::chrono_literals;
using test::Gst_log;

// videotestsrc ! fakesink, built in init; optionally posts an error each
// time the pipeline reaches PLAYING.
class Test_pipeline : public Pipeline_base<Test_pipeline> {
public:
    struct Options {
        // The number of errors one run may meet: with 5, the fifth error ends the run instead of
        // restarting it.
        int budget = 5;
        // The wait between an error and the restart that follows it.
        std::chrono::microseconds delay = 100ms;
        int buffers = -1;  // videotestsrc's num-buffers: an end of stream after them
        bool fail_on_play = false;
        bool empty = false;  // no elements: nothing ever posts a message
    };

    explicit Test_pipeline(Options options)
        : Pipeline_base("test pipeline", options.budget, options.delay), options_(options) {}
    // Stopped here rather than left to the base destructor: options_ and inits are destroyed
    // before the base destructor runs, and handle_message still reads options_.
    ~Test_pipeline() override { stop(); }

    bool init() {
        ++inits;
        if (options_.empty) return true;
        GstElement* source = gst_element_factory_make("videotestsrc", nullptr);
        GstElement* sink = gst_element_factory_make("fakesink", nullptr);
        // A num-buffers of -1 means no limit, so by default the stream ends only when stop ends
        // it. The arguments are variadic, so each value must have exactly the type of its property
        // and the list must end with a null pointer.
        g_object_set(source, "num-buffers", options_.buffers, "is-live", TRUE, nullptr);
        // The bin takes over the floating references of both elements, so neither is unreferenced
        // here, even when linking fails.
        gst_bin_add_many(GST_BIN(pipeline()), source, sink, nullptr);
        return link_elements(source, sink);
    }

    bool handle_message(GstMessage* message) {
        sv_handle_message(message);
        // Every element posts its own state changes. Checking the source keeps only those of the
        // pipeline itself, so one start injects one error and not one per element.
        if (options_.fail_on_play && GST_MESSAGE_TYPE(message) == GST_MESSAGE_STATE_CHANGED &&
            GST_MESSAGE_SRC(message) == GST_OBJECT(pipeline())) {
            GstState old_state, new_state, pending;
            gst_message_parse_state_changed(message, &old_state, &new_state, &pending);
            if (new_state == GST_STATE_PLAYING) {
                GError* error = g_error_new_literal(GST_CORE_ERROR, GST_CORE_ERROR_FAILED, "injected");
                // Posting gives the message away, while the message holds its own copy of the
                // error. That is why the error is freed below and the message is not.
                gst_element_post_message(pipeline(), gst_message_new_error(GST_OBJECT(pipeline()), error, "test"));
                g_error_free(error);
            }
        }
        return true;
    }

    // Atomic because init writes it and the test body reads it, possibly on different threads.
    std::atomic<int> inits{0};

private:
    Options options_;
};

class PipelineBaseTest : public testing::Test {
protected:
    void SetUp() override {
        Gst_log::instance().watch("tvs_base");
        Gst_log::instance().clear();
    }
    Gst_log& log = Gst_log::instance();
};

TEST_F(PipelineBaseTest, RunTwiceMakesOneThreadAndStopWithoutThreadReturns) {
    Test_pipeline pipeline({});
    pipeline.stop();  // no thread yet
    // The short text also matches the longer line with its prefix, so zero here rules out a thread
    // under either spelling.
    EXPECT_EQ(log.count("BEGIN OF THREAD"), 0u);

    pipeline.run();
    pipeline.run();
    ASSERT_TRUE(log.wait_for("PIPELINE_BASE - START")) << log.dump();
    pipeline.stop();
    // Two calls of run but one thread: the second call finds the pipeline already running and adds
    // nothing.
    EXPECT_EQ(log.count("PIPELINE_BASE - BEGIN OF THREAD"), 1u);
    EXPECT_EQ(log.count("PIPELINE_BASE - END OF THREAD"), 1u);
    EXPECT_EQ(pipeline.inits, 1);
    EXPECT_EQ(pipeline.type(), run::Runnable::non_blocking);
}

TEST_F(PipelineBaseTest, EndOfStreamWithAndWithoutStop) {
    // With stop the end of stream is the one stop sent; without, the
    // source's own end is unexpected and restarts the pipeline.
    {
        Test_pipeline pipeline({});
        pipeline.run();
        ASSERT_TRUE(log.wait_for("PIPELINE_BASE - START"));
        // Playing, so stop ends the stream instead of setting NULL.
        ASSERT_EQ(gst_element_get_state(pipeline.pipeline(), nullptr, nullptr, 5 * GST_SECOND),
                  GST_STATE_CHANGE_SUCCESS);
        const auto start = std::chrono::steady_clock::now();
        pipeline.stop();
        EXPECT_LT(std::chrono::steady_clock::now() - start, 1s) << "an ended pipeline is not waited for";
        // The [EOS] suffix tells which way stop took. Counting exactly one shows that the stream
        // was ended once and not ended again when the message came back.
        EXPECT_EQ(log.count("PIPELINE_BASE - stopping the pipeline [EOS]"), 1u) << log.dump();
        EXPECT_EQ(log.count("PIPELINE_BASE - Got an eos, stopping the pipeline"), 1u);
        EXPECT_EQ(log.count("PIPELINE_BASE - Pipeline base wants to stop"), 1u);
        EXPECT_EQ(log.count("unexpected eos"), 0u);
    }
    log.clear();
    {
        // Three buffers and then the source ends by itself. No stop was asked for, so this end is
        // handled like an error.
        Test_pipeline pipeline({.buffers = 3});
        pipeline.run();
        ASSERT_TRUE(log.wait_for("PIPELINE_BASE - Got an unexpected eos, restarting the pipeline")) << log.dump();
        ASSERT_TRUE(log.wait_for("PIPELINE_BASE - Encountered error, restarting"));
        ASSERT_TRUE(log.wait_for("PIPELINE_BASE - START", 1));
        pipeline.stop();
        EXPECT_EQ(log.count("PIPELINE_BASE - END OF THREAD"), 1u);
    }
}

TEST_F(PipelineBaseTest, ErrorsRestartAfterTheDelayUntilTheBudgetIsSpent) {
    Test_pipeline pipeline({.budget = 5, .delay = 100ms, .fail_on_play = true});
    pipeline.run();
    ASSERT_TRUE(log.wait_for("PIPELINE_BASE - Pipeline base wants to stop", 1, 20s)) << log.dump();
    ASSERT_TRUE(log.wait_for("PIPELINE_BASE - END OF THREAD"));
    EXPECT_EQ(log.count("Got error from (test pipeline), restarting pipeline: injected"), 5u) << log.dump();
    // Five errors give four restarts: errors one to four each restart the pipeline, and the fifth
    // spends the budget and ends the thread.
    EXPECT_EQ(log.count("PIPELINE_BASE - Encountered error, restarting"), 4u);
    EXPECT_EQ(log.count("Debug details (test pipeline): test"), 5u);
    EXPECT_EQ(pipeline.inits, 1) << "a restart keeps the elements";
    const auto errors = log.times("Got error from");
    // Each error follows a restart that waited out the delay, so neighbouring errors lie at least
    // 100 ms apart. Starting at 1 also makes the loop do nothing for an empty list.
    for (std::size_t i = 1; i < errors.size(); ++i) EXPECT_GE(errors[i] - errors[i - 1], 100ms);
    pipeline.stop();  // only joins
    EXPECT_EQ(log.count("PIPELINE_BASE - BEGIN OF THREAD"), 1u);

    // A new run gets the whole budget again.
    log.clear();
    pipeline.run();
    ASSERT_TRUE(log.wait_for("PIPELINE_BASE - Pipeline base wants to stop", 1, 20s)) << log.dump();
    EXPECT_EQ(log.count("Got error from"), 5u);
    pipeline.stop();
}

TEST_F(PipelineBaseTest, StopReturnsPromptlyFromTheRestartWaitAndFromASilentPipeline) {
    {
        // The delay is far longer than the bound on stop below, so a stop that slept through the
        // wait could not pass.
        Test_pipeline pipeline({.delay = 60s, .fail_on_play = true});
        pipeline.run();
        ASSERT_TRUE(log.wait_for("PIPELINE_BASE - Encountered error, restarting")) << log.dump();
        const auto start = std::chrono::steady_clock::now();
        pipeline.stop();
        EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
        EXPECT_EQ(log.count("PIPELINE_BASE - END OF THREAD"), 1u);
        EXPECT_EQ(log.count("PIPELINE_BASE - START"), 1u) << "no restart after stop";
    }
    log.clear();
    {
        // An empty pipeline plays at once and never ends a stream.
        Test_pipeline pipeline({.empty = true});
        pipeline.run();
        ASSERT_TRUE(log.wait_for("PIPELINE_BASE - START"));
        const auto start = std::chrono::steady_clock::now();
        pipeline.stop();
        // No end of stream can arrive here to finish the stop early, so the bound is looser than
        // the 1 s allowed for a stream that does end.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
        EXPECT_EQ(log.count("PIPELINE_BASE - END OF THREAD"), 1u) << log.dump();
    }
}

TEST_F(PipelineBaseTest, FailedLinkIsReportedAndFalse) {
    // Two sources have no sink pad between them, so linking them must fail whatever their formats
    // are.
    GstElement* a = gst_element_factory_make("fakesrc", "a");
    GstElement* b = gst_element_factory_make("fakesrc", "b");
    GstElement* bin = gst_bin_new(nullptr);
    gst_bin_add_many(GST_BIN(bin), a, b, nullptr);
    test::Log_capture capture;
    EXPECT_FALSE(link_elements(a, b));
    // The text follows the argument order: the second element is named as the sink and the first
    // as the source, although both are sources.
    EXPECT_TRUE(test::logged(capture, log::Severity::Warning, "Failed to link sink b and source a."));
    // The bin owns both elements, so this one call releases all three.
    gst_object_unref(bin);
}

} // namespace
} // namespace tavin::gui::gst
