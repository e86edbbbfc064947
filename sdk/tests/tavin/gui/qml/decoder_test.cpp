#include "tavin/gui/qml/decoder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <gmock/gmock.h>
#include <gst/gst.h>

#include "h264_frames.h"
#include "tavin/gui/qml/gst_base_type_source.h"

namespace tavin::gui::qml {
namespace {

using namespace std::chrono_literals;

// Spins the Qt event loop (the scene graph renders there) until the
// condition holds or the time is up.
template <typename Condition>
bool spin_until(Condition condition, std::chrono::milliseconds within = 10s) {
    return QTest::qWaitFor(condition, static_cast<int>(within.count()));
}

// A live H.264 stream fed into one source by a thread of its own; the
// source announces its element to the decoder for the item.
class Feed {
public:
    // announce false: the test adds the branch itself.
    Feed(Decoder& decoder, QQuickItem* item, const std::string& id, const char* pattern = "ball",
         bool announce = true)
        : source_(make_query(id), {}) {
        connection_ = source_.element_ready.connect(
            [this, &decoder, item, announce](const gui::gst::Element_ptr& element) {
                if (announce) decoder.add_branch(element, item);
                ready_ = true;
            });
        thread_ = std::thread([this, pattern] {
            test::H264_frames encoder(320, 240, -1, pattern);
            while (!stopping_) {
                auto frame = encoder.next();
                if (!frame) break;
                source_.receive_data(test::video_message({{.buffer = *frame, .width = 320, .height = 240}}));
            }
        });
    }
    ~Feed() { stop(); }
    void stop() {
        stopping_ = true;
        if (thread_.joinable()) thread_.join();
    }
    // The source's element may be read once this is true.
    bool ready() const { return ready_; }
    Gst_base_type_source& source() { return source_; }

private:
    static lyr::Resource_query make_query(const std::string& id) {
        lyr::Resource_query query("?sink=video out");
        query.set_id(id);
        return query;
    }
    Gst_base_type_source source_;
    Connection connection_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> ready_{false};
    std::thread thread_;
};

bool has_element(GstElement* pipeline, const char* name) {
    GstElement* element = gst_bin_get_by_name(GST_BIN(pipeline), name);
    if (element == nullptr) return false;
    gst_object_unref(element);
    return true;
}

// Calls `visit` with every element below the bin, at any depth.
template <typename Visit>
void for_each_below(GstElement* bin, Visit visit) {
    GstIterator* it = gst_bin_iterate_recurse(GST_BIN(bin));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        visit(GST_ELEMENT(g_value_get_object(&item)));
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
}

// Names of every element below the bin.
std::string names_below(GstElement* bin) {
    std::string names;
    for_each_below(bin, [&](GstElement* element) {
        names += GST_ELEMENT_NAME(element);
        names += " ";
    });
    return names;
}

// Factory names of every element below the bin.
std::vector<std::string> factories_below(GstElement* bin) {
    std::vector<std::string> names;
    for_each_below(bin, [&](GstElement* element) {
        if (GstElementFactory* factory = gst_element_get_factory(element))
            names.emplace_back(GST_OBJECT_NAME(factory));
    });
    return names;
}

// Whether the element of `factory` below `bin` skips input up to a key
// frame when it starts between key frames or data went missing.
bool waits_for_key_frames(GstElement* bin, const char* factory) {
    bool waits = false;
    for_each_below(bin, [&](GstElement* element) {
        GstElementFactory* made_by = gst_element_get_factory(element);
        if (made_by == nullptr || std::string_view(GST_OBJECT_NAME(made_by)) != factory) return;
        gboolean value = FALSE;
        g_object_get(element, "automatic-request-sync-points", &value, nullptr);
        waits = value;
    });
    return waits;
}

class DecoderTest : public testing::Test {
protected:
    void SetUp() override {
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.setColor(Qt::black);
        QQmlComponent component(view.engine());
        component.setData(R"(
            import QtQuick 2.12
            import org.freedesktop.gstreamer.GLVideoItem 1.0
            Item {
                width: 960; height: 240
                GstGLVideoItem { objectName: "a"; x: 0; width: 320; height: 240 }
                GstGLVideoItem { objectName: "b"; x: 320; width: 320; height: 240 }
                GstGLVideoItem { objectName: "c"; x: 640; width: 320; height: 240 }
            })",
                          QUrl());
        root = qobject_cast<QQuickItem*>(component.create());
        ASSERT_NE(root, nullptr) << component.errorString().toStdString();
        root->setParentItem(view.contentItem());
        view.resize(960, 240);
        view.show();
        for (const char* name : {"a", "b", "c"}) {
            items[name[0] - 'a'] = root->findChild<QQuickItem*>(name);
            ASSERT_NE(items[name[0] - 'a'], nullptr);
        }
        ASSERT_TRUE(spin_until([&] {
            for (QQuickItem* item : items)
                if (!item->property("itemInitialized").toBool()) return false;
            return true;
        })) << "the video items were not initialised";
    }

    void TearDown() override { delete root; }

    QImage region(int index) { return view.grabWindow().copy(index * 320, 0, 320, 240); }

    // Whether the item's picture (a ball moving over black) changes.
    bool playing(int index) {
        const QImage first = region(index);
        return spin_until([&] {
            const QImage next = region(index);
            return next != first && lit(next);
        });
    }

    static bool lit(const QImage& image) {
        for (int y = 0; y < image.height(); y += 4)
            for (int x = 0; x < image.width(); x += 4)
                if (qGray(image.pixel(x, y)) > 100) return true;
        return false;
    }

    QQuickView view;
    QQuickItem* root = nullptr;
    QQuickItem* items[3] = {};
};

TEST_F(DecoderTest, BranchesAreNumberedAndRemovingOneLeavesTheOtherPlaying) {
    auto decoder = std::make_unique<Decoder>();
    GstElement* pipeline = decoder->pipeline();
    EXPECT_STREQ(GST_ELEMENT_NAME(pipeline), "Gstreamer Decoder pipeline");
    auto a = std::make_unique<Feed>(*decoder, items[0], "t_1");
    ASSERT_TRUE(spin_until([&] { return has_element(pipeline, "glsinkbin_1"); })) << names_below(pipeline);
    Feed b(*decoder, items[1], "t_2");
    ASSERT_TRUE(spin_until([&] { return has_element(pipeline, "glsinkbin_2"); }));
    // (glsinkbin calls the sink it is given "sink", whatever its name was.)
    for (const char* name : {"queue1", "decoder_1", "glsinkbin_1", "queue2", "decoder_2", "glsinkbin_2", "t_1", "t_2"})
        EXPECT_TRUE(has_element(pipeline, name)) << name;
    if (const char* dir = std::getenv("TAVIN_SCREENSHOT_DIR"))
        view.grabWindow().save(QString(dir) + "/decoder_before.png");
    EXPECT_TRUE(playing(0)) << names_below(pipeline);
    EXPECT_TRUE(playing(1));
    if (const char* dir = std::getenv("TAVIN_SCREENSHOT_DIR"))
        view.grabWindow().save(QString(dir) + "/decoder_two_items.png");

    // The first item goes, its branch out by the time remove_branch
    // returns; the second keeps playing.
    a->stop();
    decoder->remove_branch(a->source().element(), items[0]);
    EXPECT_FALSE(has_element(pipeline, "queue1"));
    EXPECT_FALSE(has_element(pipeline, "t_1"));
    EXPECT_TRUE(playing(1));

    // A third item gets the next number.
    Feed c(*decoder, items[2], "t_3");
    ASSERT_TRUE(spin_until([&] { return has_element(pipeline, "glsinkbin_3"); }));
    EXPECT_TRUE(playing(2));
    EXPECT_TRUE(playing(1));
    if (const char* dir = std::getenv("TAVIN_SCREENSHOT_DIR"))
        view.grabWindow().save(QString(dir) + "/decoder_after_removal.png");

    // A removal with no branch keeps the others playing.
    decoder->remove_branch(a->source().element(), items[0]);
    EXPECT_TRUE(playing(1));
    c.stop();
    b.stop();
    decoder.reset();
}

// Counted by the streaming thread; set before any thread runs, since the
// probe reaches that thread through GLib alone.
std::atomic<int> frames_to_sink{0};

// The source stamps frames with the time they come: a sink that waited on
// the clock would hold every frame back by the pipeline's latency and throw
// away each one decoded later than that, as after a slow key frame.
TEST_F(DecoderTest, AFrameDecodedLateIsStillShown) {
    Decoder decoder;
    GstElement* pipeline = decoder.pipeline();
    // The pipeline's clock jumps 60 ms ahead as every eighth frame reaches
    // the sink: that frame, and those on their way behind it, come as late
    // as after a decode that long.
    const Retain_ptr<GstClock, gui::gst::gst_object_context> clock(
        GST_CLOCK(g_object_new(GST_TYPE_SYSTEM_CLOCK, "name", "jumping clock", nullptr)));
    gst_pipeline_use_clock(GST_PIPELINE(pipeline), clock.get());
    Feed feed(decoder, items[0], "t_1");
    ASSERT_TRUE(spin_until([&] { return has_element(pipeline, "glsinkbin_1"); })) << names_below(pipeline);
    const auto bin = gui::gst::Element_ptr::adopt(gst_bin_get_by_name(GST_BIN(pipeline), "glsinkbin_1"));
    ASSERT_TRUE(bin);
    GstElement* sink_element = nullptr;
    g_object_get(bin.get(), "sink", &sink_element, nullptr);
    const auto sink = gui::gst::Element_ptr::adopt(sink_element);
    ASSERT_TRUE(sink);
    GstPad* pad = gst_element_get_static_pad(bin.get(), "sink");
    const gulong probe = gst_pad_add_probe(
        pad, GST_PAD_PROBE_TYPE_BUFFER,
        +[](GstPad*, GstPadProbeInfo*, gpointer data) {
            if (++frames_to_sink % 8 != 0) return GST_PAD_PROBE_OK;
            auto* jumping = static_cast<GstClock*>(data);
            GstClockTime internal = 0, external = 0, rate_num = 1, rate_denom = 1;
            gst_clock_get_calibration(jumping, &internal, &external, &rate_num, &rate_denom);
            gst_clock_set_calibration(jumping, internal, external + 60 * GST_MSECOND, rate_num, rate_denom);
            return GST_PAD_PROBE_OK;
        },
        clock.get(), nullptr);
    auto stats = [&](const char* field) {
        GstStructure* structure = nullptr;
        g_object_get(sink.get(), "stats", &structure, nullptr);
        guint64 value = 0;
        if (structure != nullptr) {
            gst_structure_get_uint64(structure, field, &value);
            gst_structure_free(structure);
        }
        return value;
    };
    EXPECT_TRUE(spin_until([&] { return stats("rendered") >= 40; }, 20s)) << stats("rendered");
    EXPECT_EQ(stats("dropped"), 0u);
    gst_pad_remove_probe(pad, probe);
    gst_object_unref(pad);
    feed.stop();
}

// An item may go as soon as its removal returns: an addition still waiting
// is cancelled, so no sink is handed the gone item and no branch is left
// for it; one already being made is taken out before remove_branch
// returns. An item that has not drawn yet gets no branch: its sink would
// fail and restart the whole pipeline, and the next item's addition with
// it. Each item has a source of its own, as every video item has.
TEST_F(DecoderTest, ARemovalCancelsAWaitingAdditionSoTheItemMayGoAtOnce) {
    struct {
        const char* name;
        bool drawn;
    } cases[] = {{"items drawn in the window", true}, {"items never drawn", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Decoder decoder;
        GstElement* pipeline = decoder.pipeline();
        Feed feed(decoder, items[0], "t_1", "ball", false);
        Feed shown(decoder, items[1], "t_2", "ball", false);
        ASSERT_TRUE(spin_until([&] { return feed.ready() && shown.ready(); }));
        const gui::gst::Element_ptr element = feed.source().element();
        for (int i = 0; i < 3; ++i) {
            QQmlComponent component(view.engine());
            component.setData("import org.freedesktop.gstreamer.GLVideoItem 1.0\n"
                              "GstGLVideoItem { x: 640; width: 320; height: 240 }",
                              QUrl());
            auto* doomed = qobject_cast<QQuickItem*>(component.create());
            ASSERT_NE(doomed, nullptr);
            if (c.drawn) {
                doomed->setParentItem(root);
                ASSERT_TRUE(spin_until([&] { return doomed->property("itemInitialized").toBool(); }));
            }
            decoder.add_branch(element, doomed);
            decoder.remove_branch(element, doomed);
            delete doomed;
        }
        decoder.add_branch(shown.source().element(), items[1]);
        EXPECT_TRUE(playing(1)) << names_below(pipeline);
        const auto factories = factories_below(pipeline);
        EXPECT_EQ(std::count(factories.begin(), factories.end(), "glsinkbin"), 1);
    }
}

// Its sink would fail "Could not initialize window system" and the error
// restart every branch, after a long wait: the next item would stay dark.
TEST_F(DecoderTest, AnItemThatHasNotDrawnGetsNoBranch) {
    Decoder decoder;
    Feed undrawn_feed(decoder, items[0], "t_1", "ball", false);
    Feed shown(decoder, items[1], "t_2", "ball", false);
    ASSERT_TRUE(spin_until([&] { return undrawn_feed.ready() && shown.ready(); }));
    QQmlComponent component(view.engine());
    component.setData("import org.freedesktop.gstreamer.GLVideoItem 1.0\nGstGLVideoItem {}", QUrl());
    std::unique_ptr<QQuickItem> undrawn(qobject_cast<QQuickItem*>(component.create()));
    ASSERT_NE(undrawn, nullptr);
    decoder.add_branch(undrawn_feed.source().element(), undrawn.get());
    decoder.add_branch(shown.source().element(), items[1]);
    EXPECT_TRUE(playing(1)) << names_below(decoder.pipeline());
    const auto factories = factories_below(decoder.pipeline());
    EXPECT_EQ(std::count(factories.begin(), factories.end(), "glsinkbin"), 1);
}

TEST_F(DecoderTest, ADecoderPluginLimitsWhatDecodebinUses) {
    struct {
        const char* plugin;
        bool parser;
    } cases[] = {{"", true}, {"libav", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plugin);
        Decoder decoder("video out decoder", c.plugin);
        EXPECT_STREQ(GST_ELEMENT_NAME(decoder.pipeline()), "video out decoder");
        Feed feed(decoder, items[0], "t_1");
        std::vector<std::string> used;
        ASSERT_TRUE(spin_until([&] {
            used = factories_below(decoder.pipeline());
            return std::find(used.begin(), used.end(), "avdec_h264") != used.end();
        }));
        EXPECT_EQ(std::find(used.begin(), used.end(), "h264parse") != used.end(), c.parser);
        EXPECT_TRUE(waits_for_key_frames(decoder.pipeline(), "avdec_h264"))
            << "a decoder that lost frames draws nothing up to the next key frame";
        EXPECT_TRUE(playing(0));
        feed.stop();
    }
}

TEST_F(DecoderTest, SixtyFiveAdditionsWaitingForOneStateChangeRunSixtyFour) {
    Decoder decoder;
    GstElement* pipeline = decoder.pipeline();
    // The next addition follows as soon as the first branch is in the
    // pipeline, as when two items start together.
    Feed a(decoder, items[0], "t_1");
    ASSERT_TRUE(spin_until([&] { return a.ready() && has_element(pipeline, "glsinkbin_1"); }));

    // Hold the decoder's thread inside an addition: it waits for the state
    // lock of the new source while the test queues 65 more. The source
    // streams, so that its sink prerolls and the pipeline reaches PLAYING
    // once the additions have run.
    Feed held_feed(decoder, items[1], "t_2", "ball", false);
    ASSERT_TRUE(spin_until([&] { return held_feed.ready(); }));
    Gst_base_type_source& held = held_feed.source();
    std::mutex mutex;
    std::condition_variable added;
    bool held_added = false;
    struct Context {
        GstElement* element;
        std::mutex* mutex;
        std::condition_variable* added;
        bool* flag;
    } context{held.element().get(), &mutex, &added, &held_added};
    const gulong handler = g_signal_connect(
        pipeline, "element-added", G_CALLBACK(+[](GstBin*, GstElement* element, gpointer data) {
            auto* c = static_cast<Context*>(data);
            if (element != c->element) return;
            // Under the lock: once the wait has seen the flag, the handler
            // is done with what it points to.
            std::lock_guard lock(*c->mutex);
            *c->flag = true;
            c->added->notify_all();
        }),
        &context);
    bool reached = false;
    GST_STATE_LOCK(held.element().get());
    decoder.add_branch(held.element(), items[1]);
    {
        std::unique_lock lock(mutex);
        reached = added.wait_for(lock, 10s, [&] { return held_added; });
    }
    if (reached)
        for (int i = 0; i < 65; ++i) decoder.add_branch(held.element(), items[1]);
    GST_STATE_UNLOCK(held.element().get());
    g_signal_handler_disconnect(pipeline, handler);
    ASSERT_TRUE(reached) << "the held addition did not start";

    // 64 of the additions queued meanwhile wait and run once the held one
    // is done: branch numbers 3 to 66, so the next branch is number 67.
    ASSERT_TRUE(spin_until([&] {
        GstState state, pending;
        gst_element_get_state(pipeline, &state, &pending, 0);
        return state == GST_STATE_PLAYING && pending == GST_STATE_VOID_PENDING;
    }));
    Feed c(decoder, items[2], "t_3");
    ASSERT_TRUE(spin_until([&] { return has_element(pipeline, "glsinkbin_67") || has_element(pipeline, "glsinkbin_68"); }));
    EXPECT_TRUE(has_element(pipeline, "glsinkbin_67"));
    EXPECT_FALSE(has_element(pipeline, "glsinkbin_68"));
    EXPECT_TRUE(playing(1));
    EXPECT_TRUE(playing(2));
    c.stop();
    held_feed.stop();
    a.stop();
}

} // namespace
} // namespace tavin::gui::qml
