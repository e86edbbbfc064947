/*
 * Drives the source element inside a small pipeline, source to appsink, and checks what comes out.
 * A test offers bytes to the source from its own thread; the streaming thread takes them in create
 * and the appsink hands them back through pull(). The cases cover registration, a newer offer
 * replacing an untaken one, and stopping while create waits. The plug-in has to be registered and
 * the source given caps before the pipeline plays.
 */
#include "tavin/gui/gst/gst_tavin_base_type_src.h"

#include <chrono>
#include <future>
#include <string>

#include <gmock/gmock.h>
#include <gst/app/gstappsink.h>
#include <gst/gst.h>

namespace tavin::gui::gst {
namespace {

using namespace std::chrono_literals;

class GstTavinBaseTypeSrcTest : public testing::Test {
protected:
    // Registers once for the whole suite, before a test makes the element or looks up its factory.
    static void SetUpTestSuite() { ASSERT_TRUE(register_base_type_source_plugin()); }

    // element ! appsink, caps set.
    void build() {
        source = make_base_type_source("source");
        ASSERT_TRUE(source);
        const Caps_ptr caps = Caps_ptr::adopt(gst_caps_from_string("application/x-test"));
        // The false result is no failure: the next line finds the caps in place.
        EXPECT_FALSE(base_type_source_set_caps(source.get(), caps.get()));
        EXPECT_TRUE(base_type_source_has_caps(source.get()));
        pipeline = Element_ptr(gst_pipeline_new(nullptr));
        sink = Element_ptr(gst_element_factory_make("appsink", "sink"));
        // Without this the sink would hold buffers back until their time on the clock.
        g_object_set(sink.get(), "sync", FALSE, nullptr);
        gst_bin_add_many(GST_BIN(pipeline.get()), source.get(), sink.get(), nullptr);
        ASSERT_TRUE(gst_element_link(source.get(), sink.get()));
    }

    void TearDown() override {
        // Stops the streaming thread before the members drop their references; GStreamer elements
        // must be in the NULL state when they are disposed of. The pipeline is null in a test that
        // never calls build().
        if (pipeline) gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    }

    std::string pull() {
        // Waits at most five seconds, so a lost frame shows up as "(none)" in the comparison
        // instead of a hang.
        GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink.get()), 5 * GST_SECOND);
        if (sample == nullptr) return "(none)";
        GstMapInfo map;
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        gst_buffer_map(buffer, &map, GST_MAP_READ);
        // Copies the bytes while they are mapped. The buffer belongs to the sample, so it is
        // unmapped before the sample is released.
        std::string bytes(reinterpret_cast<const char*>(map.data), map.size);
        EXPECT_TRUE(GST_BUFFER_DTS_IS_VALID(buffer)) << "stamped with the running time";
        gst_buffer_unmap(buffer, &map);
        gst_sample_unref(sample);
        return bytes;
    }

    Element_ptr source;
    Element_ptr pipeline;
    Element_ptr sink;
};

TEST_F(GstTavinBaseTypeSrcTest, ClassAndRegistration) {
    EXPECT_TRUE(register_base_type_source_plugin()) << "a second registration is harmless";
    GstElementFactory* factory = gst_element_factory_find("gsttavinbasetypesrc");
    ASSERT_NE(factory, nullptr);
    EXPECT_STREQ(gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_LONGNAME),
                 "Tavin Base Type Video Source");
    EXPECT_STREQ(gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS), "Source/Video");
    EXPECT_STREQ(gst_plugin_feature_get_plugin_name(GST_PLUGIN_FEATURE(factory)), "stats");
    gst_object_unref(factory);
    GstPlugin* plugin = gst_registry_find_plugin(gst_registry_get(), "stats");
    ASSERT_NE(plugin, nullptr);
    EXPECT_STREQ(gst_plugin_get_description(plugin), "Video Stats Plugin");
    EXPECT_STREQ(gst_plugin_get_package(plugin), "Tavin Base Type Source plugin");
    gst_object_unref(plugin);
    EXPECT_FALSE(base_type_source_offer(nullptr, "x")) << "not our element";
}

TEST_F(GstTavinBaseTypeSrcTest, TheLatestOfferIsWhatTheStreamingThreadTakes) {
    build();
    ASSERT_TRUE(base_type_source_offer(source.get(), "first"));
    // Replaces "first", which nobody has taken because the pipeline is not playing yet.
    ASSERT_TRUE(base_type_source_offer(source.get(), "second"));
    gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
    EXPECT_EQ(pull(), "second");
    ASSERT_TRUE(base_type_source_offer(source.get(), "third"));
    EXPECT_EQ(pull(), "third");
}

TEST_F(GstTavinBaseTypeSrcTest, UnlockEndsAWaitingCreate) {
    build();
    gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
    // The streaming thread waits in create for a frame that never comes;
    // going down unlocks it, so the state change returns.
    auto stopped = std::async(std::launch::async, [&] { return gst_element_set_state(pipeline.get(), GST_STATE_NULL); });
    ASSERT_EQ(stopped.wait_for(2s), std::future_status::ready);
    EXPECT_EQ(stopped.get(), GST_STATE_CHANGE_SUCCESS);

    // Playing again clears the flushing state.
    gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
    // If the element were still flushing after the restart, create would give up and this frame
    // would never arrive.
    ASSERT_TRUE(base_type_source_offer(source.get(), "again"));
    EXPECT_EQ(pull(), "again");
}

} // namespace
} // namespace tavin::gui::gst
