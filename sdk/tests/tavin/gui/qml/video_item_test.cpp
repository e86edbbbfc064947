// Video items against the real presentation layer of a local system: a
// second-generation server whose pipeline joins input "video in" to output
// "video out", the application connected to it as a client. H.264 made by
// x264enc and wrapped by Python's protobuf goes into the input through the
// presentation layer's sink; the items show it in a window under Xvfb.
// The system's data content serves the projection setups that the video
// controller shows.

#include "data_qml_types.h"
#include "tavin/gui/qml/video_item.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QGuiApplication>
#include <QImage>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QThread>
#include <QtTest/QTest>
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "../media/stream_fixture.h"
#include "support/prj_setup_message.h"
#include "tavin/pb/controlmessages/v1/DataContent.pb.h"
#include "tavin/pb/json.h"
#include "tavin/pb/projection/Setup.pb.h"
#include "tavin/prj/model/setup.h"
#include "tavin/prj/qt/model/q_camera.h"
#include "tavin/prj/qt/model/q_scene.h"
#include "tavin/prj/qt/model/q_setup.h"
#include "tavin/prj/qt/q_projection_qml_plugin.h"
#include "tavin/prj/util/pto/pto_import.h"
#include "tavin/util/text_file.h"
#include "support/command.h"
#include "support/eventually.h"
#include "support/local_system.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "tavin/contracts/control_message_pipe.h"
#include "report_types.h"
#include "tavin/gui/flux/quick_flux.h"
#include "tavin/gui/qml/app_context.h"
#include "tavin/gui/qml/plugin.h"
#include "tavin/gui/util/font_icon_provider.h"
#include "tavin/gui/qml/decoder.h"
#include "tavin/gui/qml/gst_base_type_source.h"
#include "tavin/gui/qml/tavin_video_source.h"
#include "tavin/gui/qml/video_controller.h"
#include "tavin/gui/media/media_player.h"
#include "tavin/lyr/pipe_container.h"
#include "tavin/lyr/presentation_transducer_access.h"
#include "tavin/lyr/prs/transducer.h"
#include "tavin/lyr/sink.h"
#include "tavin/msg/container/v1/message_builder.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/controlmessages/v1/Events.pb.h"
#include "tavin/tsf/data_description_tree.h"

namespace tavin::gui::qml {
namespace {

using namespace std::chrono_literals;
using Severity = log::Severity;
using boost::property_tree::ptree;
namespace media_test = gui::media::test;

int count_records(const test::Log_capture& log, Severity severity, const std::string& part) {
    int n = 0;
    for (const auto& record : log.records())
        if (record.severity == severity && record.text.find(part) != std::string::npos) ++n;
    return n;
}

// The local system running "video in" -> "video out", with the
// application's control pipe handing every message to the control hook and
// a sink into "video in"; one for the whole suite.
class Video_system {
public:
    Video_system() {
        control_pipe_->flow_model()->set_receiver([this](const Control_message_safe& message) {
            if (const auto receiver = control_hook()) receiver(message);
        });
        application_pipes_.add_pipe(control_pipe_, 2);
        application_pipes_.add_pipe(control_request_pipe_, 2);
        system_ = std::make_unique<test::Local_system>(test::Local_system::Passes{{"video in", "video out"}},
                                                       "guid-video", &application_pipes_,
                                                       std::vector<std::string>{"--v2-data-content", data_dir_.path().string()});
        if (system_->ready()) sink_ = system_->transducer()->create_sink("video in");
    }
    ~Video_system() {
        set_control_hook(nullptr);
        sink_.reset();
        EXPECT_TRUE(system_->stop());
    }

    bool ready() const noexcept { return system_->ready() && sink_ != nullptr; }
    const std::shared_ptr<lyr::prs::Transducer>& transducer() const noexcept { return system_->transducer(); }
    lyr::Sink& sink() { return *sink_; }
    std::string url() const { return system_->url(); }
    // The file the system serves as its PROJECTION_SETUP.
    std::filesystem::path setup_file() const { return data_dir_ / "projection_setup.json"; }
    // Sends a request as the application does.
    void request(std::shared_ptr<pb::controlmessages::v1::MessageBase> message) {
        control_request_pipe_->flow_model()->send(std::make_shared<Control_message_holder>(std::move(message)));
    }

    // Set on the GUI thread, read on the delivering thread: the local
    // system keeps sending events (pings, states) between tests.
    using Control_hook = std::function<void(const Control_message_safe&)>;
    void set_control_hook(Control_hook hook) {
        std::lock_guard lock(hook_mutex_);
        on_control_ = std::move(hook);
    }
    Control_hook control_hook() const {
        std::lock_guard lock(hook_mutex_);
        return on_control_;
    }

private:
    test::Temp_dir data_dir_;
    mutable std::mutex hook_mutex_;
    Control_hook on_control_;
    std::shared_ptr<contracts::Control_message_pipe> control_pipe_ =
        contracts::make_control_message_pipe("control_pipe", 2);
    std::shared_ptr<contracts::Control_message_pipe> control_request_pipe_ =
        contracts::make_control_message_pipe("control_request_pipe", 4);
    lyr::Pipe_container application_pipes_{"Application"};
    std::unique_ptr<test::Local_system> system_;
    std::shared_ptr<lyr::Sink> sink_;
};

class VideoItemSystemTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        system_ = new Video_system();
        if (!system_->ready()) return;
        stream_ = new media_test::Stream(media_test::make_h264_stream(stream_dir_->path(), "ball", 320, 240, 100, "key-int-max=10 tune=zerolatency"));
    }
    static void TearDownTestSuite() {
        delete stream_;
        stream_ = nullptr;
        delete system_;
        system_ = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(system_->ready()) << "no output catalogue or sink from the local system";
        context = std::make_unique<App_context>();
        context->set_presentation(system_->transducer());
        system_->set_control_hook([video = QPointer<Video_controller>(context->video())](const Control_message_safe& m) {
            // The controller outlives the deliveries: the system is idle
            // between tests and the hook is cleared before the context goes.
            if (video) video->on_control_message(m);
        });
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(320, 240);
        view.setSource(QUrl("data:text/plain,import QtQuick 2.12; Rectangle { color: 'red' }"));
        root = view.rootObject();
        ASSERT_NE(root, nullptr);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    void TearDown() override {
        system_->set_control_hook(nullptr);
        context.reset();
    }

    Video_controller& video() { return *context->video(); }

    // Sends the stream again while nothing is drawn, five times at most:
    // the player probes about two seconds of stream before its first
    // picture, and a slow build (the thread checker's) loses deliveries to
    // the bounded queues on the way.
    bool send_stream_until(const std::function<bool()>& drawn) {
        for (int round = 0; round < 5; ++round) {
            send_stream();
            if (QTest::qWaitFor(drawn, 2000)) return true;
        }
        return false;
    }

    // Sends the stream until the window's picture shows the ball, more than
    // `needed` white pixels inside `area`, five rounds at most (a slow build
    // draws few of its frames); the last picture is saved at `path`. Gives
    // the white count of the last picture.
    // Pixels brighter than `level` in every channel count as the ball's.
    int send_stream_until_white(QQuickWindow& window, const QRect& area, int needed, const QString& path,
                                int level = 200) {
        int white = 0;
        for (int round = 0; round < 5 && white <= needed; ++round) {
            send_stream();
            const QImage shot = window.grabWindow().convertToFormat(QImage::Format_RGB32);
            shot.save(path);
            white = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x) {
                    const QRgb p = shot.pixel(x, y);
                    if (qRed(p) > level && qGreen(p) > level && qBlue(p) > level) ++white;
                }
        }
        return white;
    }

    // Sends the stream into "video in" as a camera would, at 50 frames a
    // second.
    void send_stream() {
        auto due = std::chrono::steady_clock::now();
        for (const auto& message : stream_->messages) {
            system_->sink().deliver(message);
            due += 20ms;
            while (std::chrono::steady_clock::now() < due)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }

    static bool has_element(GstElement* bin, const char* name) {
        GstElement* element = gst_bin_get_by_name(GST_BIN(bin), name);
        if (element != nullptr) gst_object_unref(element);
        return element != nullptr;
    }

    // A GStreamer item drawn in the window, registered for the stream
    // (with a decoder of its own or the shared one) and with its branch
    // made, the stream sent once.
    std::unique_ptr<QQuickItem> gst_item_with_branch(bool new_decoder) {
        QQmlComponent component(view.engine());
        component.setData("import org.freedesktop.gstreamer.GLVideoItem 1.0\nGstGLVideoItem {}", QUrl());
        std::unique_ptr<QQuickItem> item(qobject_cast<QQuickItem*>(component.create()));
        [&] {
            ASSERT_NE(item, nullptr) << component.errorString().toStdString();
            item->setParentItem(root);
            item->setSize(QSizeF(320, 240));
            ASSERT_TRUE(QTest::qWaitFor([&] { return item->property("itemInitialized").toBool(); }, 10000));
            video().register_item(item.get(), "?sink=video out&name=gst", new_decoder);
            ASSERT_EQ(video().gst_items().items().size(), 1u);
            GstElement* pipeline = video().gst_items().items().begin()->second.decoder->pipeline();
            send_stream();
            // No grab before the branch is there: a grab would render the window.
            ASSERT_TRUE(QTest::qWaitFor([&] { return has_element(pipeline, "glsinkbin_1"); }, 10000));
        }();
        return item;
    }

    static Video_system* system_;
    static media_test::Stream* stream_;
    static test::Temp_dir* stream_dir_;
    std::unique_ptr<App_context> context;
    QQuickView view;
    QQuickItem* root = nullptr;
};

Video_system* VideoItemSystemTest::system_ = nullptr;
media_test::Stream* VideoItemSystemTest::stream_ = nullptr;
test::Temp_dir* VideoItemSystemTest::stream_dir_ = new test::Temp_dir();

TEST_F(VideoItemSystemTest, GetSourceShowsTheStreamAndHandsOutTheSameItemAgain) {
    EXPECT_EQ(video().getSource("?sink=video out"), nullptr) << "no root item yet";
    video().set_root_item(root);
    EXPECT_EQ(video().getSource(""), nullptr);

    auto* item = qobject_cast<Video_item*>(video().getSource("?sink=video out&name=cam"));
    ASSERT_NE(item, nullptr);
    QSignalSpy statuses(item, &Video_item::status_changed);
    QSignalSpy connected(item, &Video_item::connected);
    EXPECT_EQ(item->status(), "Registered and awaiting first image.");
    EXPECT_EQ(item->parentItem(), root);
    EXPECT_EQ(item->parent(), root);
    EXPECT_EQ(QQmlEngine::objectOwnership(item), QQmlEngine::CppOwnership);
    EXPECT_EQ(item->width(), 4096);
    EXPECT_EQ(item->height(), 2048);
    EXPECT_FALSE(item->source_id.empty());

    test::Log_capture log;
    ASSERT_TRUE(send_stream_until([&] { return item->framesDrawn() > 0; })) << [&] {
        std::string lines = "decoded " + std::to_string(item->player()->player().frames_decoded()) + " rendered " +
                            std::to_string(item->player()->player().frames_rendered()) + " queued " +
                            std::to_string(item->player()->input().queued()) + " rate " +
                            std::to_string(item->frame_rate().value_or(-1)) + "\n";
        for (const auto& record : log.records())
            if (record.severity >= Severity::Info) lines += record.text + "\n";
        return lines;
    }();
    EXPECT_GT(connected.count(), 0);
    EXPECT_EQ(item->status(), "Connected");
    for (const auto& args : statuses) EXPECT_EQ(args.at(0).toString(), "Connected");
    // Every status signal reached the GUI thread.
    EXPECT_EQ(item->implicitWidth(), 320);
    EXPECT_EQ(item->implicitHeight(), 240);

    EXPECT_EQ(video().getSource("?sink=video out&name=cam"), item);
    EXPECT_EQ(video().getSource("?sink=video out"), item);
    EXPECT_EQ(video().video_items().sources().size(), 1u);

    // The screenshot: the item at the window's size shows the ball.
    item->setSize(QSizeF(320, 240));
    const auto drawn = item->framesDrawn();
    ASSERT_TRUE(send_stream_until([&] { return item->framesDrawn() > drawn; }));
    item->update();
    QImage shot = view.grabWindow().convertToFormat(QImage::Format_RGB32);
    shot.save(QString::fromStdString((stream_dir_->path() / "video_item.png").string()));
    if (const char* keep = std::getenv("TAVIN_KEEP_SCREENSHOT")) shot.save(keep);
    int white = 0, black = 0, red = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb p = shot.pixel(x, y);
            if (qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200) ++white;
            else if (qRed(p) < 40 && qGreen(p) < 40 && qBlue(p) < 40) ++black;
            else if (qRed(p) > 200 && qGreen(p) < 40) ++red;
        }
    EXPECT_GT(white, 300) << "the ball";
    EXPECT_GT(black, 320 * 240 / 2) << "the background";
    EXPECT_EQ(red, 0) << "the item covers the window";
}

TEST_F(VideoItemSystemTest, RegistrationFailuresAreToldByTheStatus) {
    video().set_root_item(root);
    Video_item made(root);
    EXPECT_EQ(made.status(), "Unregistered");
    const struct {
        const char* query;
        const char* status;
        const char* line;
    } cases[] = {
        {"other://x?sink=video out", "Cannot connect", "Cannot register source using resource"},
        {"?sink=no such output", "Register failed", "Error registering source for '?sink=no such output'."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        test::Log_capture log;
        made.set_query(c.query);
        video().register_video_item(&made);
        EXPECT_EQ(made.status(), c.status);
        EXPECT_EQ(count_records(log, Severity::Error, c.line), 1);
        EXPECT_TRUE(video().video_items().sources().empty());
        EXPECT_TRUE(made.source_id.empty());
    }
    // Registered twice: the second changes nothing.
    made.set_query("?sink=video out&name=twice");
    video().register_video_item(&made);
    const std::string id = made.source_id;
    ASSERT_FALSE(id.empty());
    test::Log_capture log;
    video().register_video_item(&made);
    EXPECT_EQ(count_records(log, Severity::Warning, "VideoItem for '?sink=video out&name=twice' already registred."),
              1);
    EXPECT_EQ(made.source_id, id);
    EXPECT_EQ(video().video_items().sources().size(), 1u);
    video().unregister_video_item(&made);
    EXPECT_EQ(made.status(), "Unregistered");
    EXPECT_TRUE(video().video_items().sources().empty());
}

// A presentation layer that accepts every source, giving ids in order.
class Accepting_presentation : public lyr::Presentation_transducer_access {
public:
    std::shared_ptr<lyr::Sink> create_sink(const std::string&) override { return nullptr; }
    bool create_presentation(const std::shared_ptr<lyr::Source>& source) override {
        source->query().set_id("p_" + std::to_string(++count));
        return true;
    }
    void destroy_presentation(const std::string& id) override { destroyed.push_back(id); }
    bool is_output_catalog_available() const override { return true; }
    int count = 0;
    std::vector<std::string> destroyed;
};

TEST_F(VideoItemSystemTest, FindItemTakesTheBestScoreAndTiesToTheSmallerId) {
    auto presentation = std::make_shared<Accepting_presentation>();
    context->set_presentation(presentation);
    video().set_root_item(root);
    // Scored against "?sink=a&grabber=g&streams=1": 1 (sink), 3 (all), 2, 2.
    auto* one = qobject_cast<Video_item*>(video().getSource("?sink=a"));
    auto* three = qobject_cast<Video_item*>(video().getSource("?sink=a&grabber=g&streams=1,2"));
    ASSERT_NE(one, nullptr);
    ASSERT_NE(three, nullptr);
    ASSERT_NE(one, three);
    EXPECT_EQ(video().video_items().find_item("?sink=a&grabber=g&streams=1,2"), three);
    EXPECT_EQ(video().video_items().find_item("?sink=a&grabber=g"), three);
    // Two of score 2 (sink and grabber): the smaller id wins, whatever the
    // order of registration.
    auto presentation2 = std::make_shared<Accepting_presentation>();
    presentation2->count = 5;
    context->set_presentation(presentation2);
    video().on_window_visible(false);
    ASSERT_TRUE(video().video_items().sources().empty());
    auto* p7 = qobject_cast<Video_item*>(video().getSource("?sink=b&grabber=h&streams=7"));  // p_6
    auto* p6 = qobject_cast<Video_item*>(video().getSource("?sink=b&grabber=h&streams=8"));  // p_7
    ASSERT_NE(p6, p7);
    EXPECT_EQ(p7->source_id, "p_6");
    EXPECT_EQ(video().video_items().find_item("?sink=b&grabber=h"), p7);
    test::Log_capture log;
    EXPECT_EQ(video().video_items().find_item("bad://x"), nullptr);
    EXPECT_EQ(count_records(log, Severity::Error, "Invalid resource 'bad://x'"), 1);
}

TEST_F(VideoItemSystemTest, GstRegistryMakesDecodersAsAsked) {
    auto presentation = std::make_shared<Accepting_presentation>();
    context->set_presentation(presentation);
    QQuickItem a(root), b(root), c(root), d(root);
    EXPECT_EQ(video().gst_items().shared_decoder(), nullptr);
    video().register_item(&a, "", false);
    ASSERT_NE(video().gst_items().shared_decoder(), nullptr) << "made even for an empty query";
    EXPECT_TRUE(video().gst_items().items().empty());

    video().register_item(&b, "?sink=video out&name=one", false);
    video().register_item(&c, "?sink=video out&name=two", true);
    video().register_item(&d, "?sink=video out&name=three", true);
    const auto& items = video().gst_items().items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items.at(&b).decoder, video().gst_items().shared_decoder());
    EXPECT_STREQ(GST_ELEMENT_NAME(items.at(&c).decoder->pipeline()), "two decoder");
    EXPECT_STREQ(GST_ELEMENT_NAME(items.at(&d).decoder->pipeline()), "three decoder");

    test::Log_capture log;
    video().register_item(&b, "?sink=video out&name=one", true);
    EXPECT_EQ(count_records(log, Severity::Warning, "VideoItem for '?sink=video out&name=one' already registred."), 1);
    EXPECT_EQ(items.size(), 3u);
    EXPECT_EQ(items.at(&b).decoder, video().gst_items().shared_decoder());

    video().unregister_item(&c);
    EXPECT_EQ(items.size(), 2u);
    EXPECT_EQ(presentation->destroyed, std::vector<std::string>{"p_2"});
    video().on_window_visible(false);
    EXPECT_TRUE(items.empty());
    EXPECT_EQ(presentation->destroyed.size(), 3u);
}

// A GStreamer item in a window where nothing else changes: its branch is
// added once the window renders, which the registry asks for.
TEST_F(VideoItemSystemTest, GstItemShowsTheStreamInAStillWindow) {
    std::unique_ptr<QQuickItem> item;
    ASSERT_NO_FATAL_FAILURE(item = gst_item_with_branch(true));
    EXPECT_EQ(item->implicitWidth(), 320);
    const int white = send_stream_until_white(view, QRect(QPoint(0, 0), view.size()), 300,
                                              QString::fromStdString((stream_dir_->path() / "gst_item.png").string()));
    EXPECT_GT(white, 300) << "the ball";
    video().unregister_item(item.get());
}

// A reset after the presentation has gone still takes the items' branches
// out of the shared decoder: left there, a sink would keep drawing into an
// item that is gone.
TEST_F(VideoItemSystemTest, AResetWithThePresentationGoneTakesTheBranchesOut) {
    std::unique_ptr<QQuickItem> item;
    ASSERT_NO_FATAL_FAILURE(item = gst_item_with_branch(false));
    GstElement* pipeline = video().gst_items().shared_decoder()->pipeline();
    video().set_presentation(nullptr);
    video().on_window_visible(false);
    EXPECT_TRUE(video().gst_items().items().empty());
    EXPECT_FALSE(has_element(pipeline, "glsinkbin_1"));
}

// The operator's stream window, under each display framework: the program's
// own window file over the camera loader, whose GStreamer component is ready
// because the suite loaded the plug-in (taken away for the QtAV run). The
// screenshots go to the build tree's "screenshots" for the README.
TEST_F(VideoItemSystemTest, StreamWindowShowsTheStreamUnderBothFrameworks) {
    static const bool registered = [] {
        Plugin().registerTypes("Tavin");
        ::tavin::app::qel::register_data_qml_types();
        flux::register_quick_flux_types();
        app::qel::register_report_types();
        return true;
    }();
    (void)registered;
    // The suite's window, whose GL context the players know.
    QQuickView& window = view;
    window.engine()->rootContext()->setContextProperty("tavin", context.get());
    window.engine()->addImageProvider("icon_provider", new util::Font_icon_provider);
    QFontDatabase::addApplicationFont(":/assets/fonts/materialdesignicons-webfont.ttf");
    window.resize(640, 440);
    window.setSource(QUrl::fromLocalFile(QString(TAVIN_SOURCE_DIR) + "/sdk/tests/tavin/gui/qml/stream_window_page.qml"));
    QQuickItem* page = window.rootObject();
    ASSERT_NE(page, nullptr) << window.errors().value(0).toString().toStdString();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    video().set_root_item(qvariant_cast<QQuickItem*>(page->property("textures")));

    const QString shots = QString(TAVIN_BINARY_DIR) + "/screenshots";
    QDir().mkpath(shots);

    for (const bool gst : {false, true}) {
        SCOPED_TRACE(gst ? "GStreamer" : "QtAV");
        if (!gst) {
            // The controller's item for the stream is playing before the
            // window asks for it: one made for the window itself, sampled
            // only through the window's view, decoded nothing here.
            auto* playing = qobject_cast<Video_item*>(video().getSource("?sink=video out"));
            ASSERT_NE(playing, nullptr);
            send_stream();
            ASSERT_TRUE(QTest::qWaitFor([&] { return playing->player()->player().frames_decoded() > 0; }, 10000));
        }
        QVariant made;
        ASSERT_TRUE(QMetaObject::invokeMethod(page, "open", Q_RETURN_ARG(QVariant, made), Q_ARG(QVariant, gst)));
        auto* stream = qvariant_cast<QQuickItem*>(made);
        ASSERT_NE(stream, nullptr);
        auto* item = qvariant_cast<QQuickItem*>(stream->property("videoItem"));
        ASSERT_NE(item, nullptr);
        if (gst) {
            EXPECT_EQ(qobject_cast<Video_item*>(item), nullptr);
            ASSERT_TRUE(QTest::qWaitFor([&] { return video().gst_items().items().size() == 1; }, 10000))
                << "registered once its GL context is ready";
            GstElement* pipeline = video().gst_items().items().begin()->second.decoder->pipeline();
            send_stream();
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "glsinkbin_1");
                    if (sink != nullptr) gst_object_unref(sink);
                    return sink != nullptr;
                },
                10000));
        } else {
            auto* qtav = qobject_cast<Video_item*>(item);
            ASSERT_NE(qtav, nullptr);
            ASSERT_TRUE(send_stream_until([&] { return qtav->framesDrawn() > 0; }));
        }
        // The ball inside the window's picture, below its title row.
        const int white = send_stream_until_white(window, QRect(QPoint(20, 60), QPoint(619, 419)), 100,
                                                  shots + (gst ? "/stream_window_gstreamer.png" : "/stream_window_qtav.png"));
        EXPECT_GT(white, 100) << "the ball";
        delete stream;
        if (gst) {
            // Out of the window first, as the camera loader does.
            item->setParentItem(nullptr);
            delete item;
            EXPECT_TRUE(video().gst_items().items().empty()) << "unregistered when destroyed";
        }
    }
}

// Pipeline-stopped and window-closed resets, each with five items showing
// the stream: every item goes, on the GUI thread, within 0.5 s.
TEST_F(VideoItemSystemTest, StoppingThePipelineRemovesEveryItem) {
    video().set_root_item(root);
    for (const char* how : {"window", "pipeline"}) {
        SCOPED_TRACE(how);
        std::vector<QPointer<Video_item>> items;
        std::vector<QThread*> threads;
        // Ends the connections below before `threads` goes: items that an
        // early return leaves are destroyed later, with the fixture.
        QObject recording;
        for (int i = 0; i < 5; ++i) {
            // Made as QML would make them, under the root item.
            auto* item = new Video_item(root);
            item->set_query(QString("?sink=video out&name=n%1").arg(i));
            video().register_video_item(item);
            ASSERT_FALSE(item->source_id.empty());
            QObject::connect(
                item, &QObject::destroyed, &recording, [&threads] { threads.push_back(QThread::currentThread()); },
                Qt::DirectConnection);
            items.emplace_back(item);
        }
        ASSERT_TRUE(send_stream_until([&] { return items.back()->framesDrawn() > 0; }));
        auto asked = std::chrono::steady_clock::now();
        if (std::string(how) == "window") {
            // What the main window tells the controller when it goes.
            view.close();
            asked = std::chrono::steady_clock::now();
            video().on_window_visible(false);
        } else {
            int status = 0;
            const std::string out = test::run_command(
                "PYTHONPATH='" + test::binary_root() + "/gen/python' /usr/bin/python3 -c \""
                "import zmq\n"
                "from tavin.pb.controlmessages.v1 import ControlMessages_pb2 as cm\n"
                "s = zmq.Context().socket(zmq.REQ); s.setsockopt(zmq.LINGER, 0); s.setsockopt(zmq.RCVTIMEO, 10000)\n"
                "s.connect('" + system_->url() + "')\n"
                "m = cm.MessageBase(); m.Request.Id = 1; m.Request.Type = cm.STOP_PIPELINE\n"
                "s.send(m.SerializeToString()); s.recv()\n\"",
                status);
            ASSERT_EQ(status, 0) << out;
            asked = std::chrono::steady_clock::now();
        }
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (const auto& item : items)
                    if (item) return false;
                return true;
            },
            5000));
        const auto took = std::chrono::steady_clock::now() - asked;
        EXPECT_LT(took, 500ms) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
        EXPECT_EQ(threads.size(), 5u);
        for (auto* thread : threads) EXPECT_EQ(thread, QCoreApplication::instance()->thread());
        EXPECT_TRUE(video().video_items().sources().empty());
        if (std::string(how) == "window") {
            view.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        }
    }
}

namespace pbc = ::tavin::pb::controlmessages::v1;

// The setup half of the video controller.
class VideoControllerSetupTest : public VideoItemSystemTest {
protected:
    static void SetUpTestSuite() {
#if defined(__SANITIZE_THREAD__)
        // The thread checker cannot see the threaded render loop's hand-over
        // between the GUI and render threads (Qt is not built for it). On the
        // basic loop the GUI thread draws, which is what these tests check:
        // setups arriving on another thread while the GUI thread renders.
        // Each test runs in a process of its own, before any window.
        qputenv("QSG_RENDER_LOOP", "basic");
#endif
        VideoItemSystemTest::SetUpTestSuite();
    }

    using Model = std::shared_ptr<prj::model::Setup>;
    struct Entry {
        int type;
        std::string data;
        std::optional<std::string> id;
    };

    static std::string pto(const char* name) { return std::string(TAVIN_SOURCE_DIR) + "/tests/data/pto/" + name; }

    // The JSON of pose.pto's setup (three cameras of 100 degrees) whose
    // scene is called `name`; every camera shows `source` when given.
    static std::string setup_json(const std::string& name, const std::string& source = "") {
        const auto parsed = prj::util::pto::parse(::tavin::util::read_text_file(pto("pose.pto")),
                                                  [](const std::string& report) { ADD_FAILURE() << report; });
        if (!parsed) return {};
        auto message = test::setup_message(*parsed);
        message.mutable_scenes(0)->mutable_metadata()->set_name(name);
        if (!source.empty())
            for (auto& camera : *message.mutable_cameras()) camera.set_source(source);
        std::string json;
        EXPECT_TRUE(pb::to_json(message, json));
        return json;
    }
    static std::string scene_name(const Model& setup) {
        if (!setup || setup->scenes.empty() || !setup->scenes.begin()->metadata) return {};
        return setup->scenes.begin()->metadata->name;
    }
    prj::qt::model::QSetup* display() { return qobject_cast<prj::qt::model::QSetup*>(video().setup()); }

    // A GET_DATA_CONTENT response holding `entries`, handed to the
    // controller on a thread of its own as the control pipe does.
    void deliver(const std::vector<Entry>& entries) {
        auto message = std::make_shared<pbc::MessageBase>();
        auto* response = message->mutable_response();
        response->set_responseto(1);
        response->set_type(pbc::GET_DATA_CONTENT);
        auto* list = response->MutableExtension(pbc::GetDataContentResponseMessage::GetDataContentResponse);
        for (const auto& entry : entries) {
            auto* content = list->add_datacontent();
            content->set_type(static_cast<pbc::DataContentType>(entry.type));
            content->set_data(entry.data);
            if (entry.id) content->set_id(*entry.id);
        }
        const auto safe = std::make_shared<Control_message_holder>(std::move(message));
        std::thread([&] { video().on_control_message(safe); }).join();
        QCoreApplication::sendPostedEvents();
    }

    // Serves `data` as the system's PROJECTION_SETUP and asks for its data
    // content (CONFIGURATION and PROJECTION_SETUP) as the client does; true
    // once the controller has handled the response.
    bool serve(const std::string& data) {
        if (::tavin::util::write_text_file(system_->setup_file(), data)) return false;
        static std::atomic<std::uint64_t> ids{1000};
        const std::uint64_t id = ++ids;
        auto answered = std::make_shared<std::atomic<bool>>(false);
        system_->set_control_hook([video = QPointer<Video_controller>(context->video()), id,
                                   answered](const Control_message_safe& m) {
            if (video) video->on_control_message(m);
            const auto reader = m->read();
            if (reader->has_response() && reader->response().responseto() == id) *answered = true;
        });
        auto message = std::make_shared<pbc::MessageBase>();
        message->mutable_request()->set_id(id);
        message->mutable_request()->set_type(pbc::GET_DATA_CONTENT);
        system_->request(message);
        if (!QTest::qWaitFor([&] { return answered->load(); }, 10000)) return false;
        QCoreApplication::sendPostedEvents();
        return true;
    }
};

// The Part's list of received entries, against the system's own answers
// where one system can give them and as hand-made responses otherwise.
TEST_F(VideoControllerSetupTest, ReceivedSetupsAreStoredUpToTheFirstBadEntry) {
    video().set_root_item(root);
    const std::string path = system_->setup_file().string();
    const std::string good = setup_json("good"), fourth = setup_json("fourth");
    struct Case {
        const char* tag;
        std::optional<std::string> served;  // else `entries` go straight in
        std::vector<Entry> entries;
        std::string stored;                 // scene of the stored setup, "" unchanged
        Severity severity;
        std::string line;                   // logged once
        const char* absent;                 // never logged
    };
    const Case cases[] = {
        {"served good setup", good, {}, "good", Severity::Info, "Setup has been received: " + path, nullptr},
        {"served setup without a scene", std::string("{}"), {}, "", Severity::Error, "Setup has no scene: " + path,
         "Setup has been received"},
        {"served text that is no setup", std::string("{\"scenes\": 3"), {}, "", Severity::Error,
         "Error creating setup: " + path, "Setup has been received"},
        {"served empty setup", std::string(), {}, "", Severity::Debug,
         "Video_controller: Empty PROJECTION_SETUP has been received: " + path, "Setup has been received"},
        {"configuration, good, no scene, good", std::nullopt,
         {{pbc::CONFIGURATION, "a = 1", "settings"}, {pbc::PROJECTION_SETUP, setup_json("second"), "second"},
          {pbc::PROJECTION_SETUP, "{}", "third"}, {pbc::PROJECTION_SETUP, fourth, "fourth"}},
         "second", Severity::Error, "Setup has no scene: third", "fourth"},
        {"entry without Id", std::nullopt, {{pbc::PROJECTION_SETUP, fourth, std::nullopt}}, "", Severity::Info, "",
         "Setup has been received"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        // A known setup on show before each case.
        deliver({{pbc::PROJECTION_SETUP, setup_json("before"), "before"}});
        ASSERT_TRUE(QTest::qWaitFor([&] { return display() && scene_name(display()->getModel()) == "before"; }, 5000));
        QPointer<QQuickItem> before = video().setup();
        QSignalSpy rebuilt(&video(), &Video_controller::setupChanged);
        test::Log_capture log;
        if (c.served) ASSERT_TRUE(serve(*c.served));
        else deliver(c.entries);
        const std::string expected = c.stored.empty() ? "before" : c.stored;
        EXPECT_EQ(scene_name(video().setup_from_backend()), expected);
        ASSERT_NE(display(), nullptr);
        EXPECT_EQ(display()->getModel(), video().setup_from_backend());
        EXPECT_EQ(rebuilt.count(), c.stored.empty() ? 0 : 1);
        if (!c.line.empty()) EXPECT_EQ(count_records(log, c.severity, c.line), 1) << c.line;
        if (c.absent) {
            int seen = 0;
            for (const auto& record : log.records()) seen += record.text.find(c.absent) != std::string::npos;
            EXPECT_EQ(seen, 0) << c.absent;
        }
        if (!c.stored.empty())
            EXPECT_TRUE(QTest::qWaitFor([&] { return before.isNull(); }, 5000)) << "the old setup display goes";
        else
            EXPECT_EQ(before.data(), video().setup());
    }
}

// A file setup wins over the system's; every write of the root item
// rebuilds the display; broken, missing and oversized files change nothing.
TEST_F(VideoControllerSetupTest, FileSetupWinsAndBadFilesKeepTheOldOne) {
    video().set_root_item(root);
    {
        test::Log_capture log;
        video().on_setup_path_selected(QString::fromStdString(pto("pose.pto")));
        EXPECT_EQ(count_records(log, Severity::Info, "Setup has been loaded from " + pto("pose.pto")), 1);
    }
    const Model file = video().setup_from_file();
    ASSERT_TRUE(file);
    ASSERT_NE(display(), nullptr);
    EXPECT_EQ(display()->getModel(), file);
    ASSERT_EQ(display()->getScenes()->count(), 1);
    auto* scene = qobject_cast<QQuickItem*>(display()->getScenes()->get(0));
    EXPECT_EQ(scene->parent(), root);
    EXPECT_EQ(scene->size(), QSizeF(4096, 2048));
    EXPECT_EQ(display()->parentItem(), root);

    {
        test::Log_capture log;
        deliver({{pbc::PROJECTION_SETUP, setup_json("system"), "system"}});
        EXPECT_EQ(count_records(log, Severity::Info, "Setup has been received: system"), 1);
        EXPECT_EQ(scene_name(video().setup_from_backend()), "system");
        EXPECT_EQ(display()->getModel(), file) << "the file setup stays on show";
    }

    QSignalSpy rebuilt(&video(), &Video_controller::setupChanged);
    QPointer<QQuickItem> first = video().setup();
    video().set_root_item(root);
    QPointer<QQuickItem> second = video().setup();
    video().set_root_item(root);
    EXPECT_EQ(rebuilt.count(), 2);
    EXPECT_NE(second.data(), first.data());
    EXPECT_NE(video().setup(), second.data());
    EXPECT_TRUE(QTest::qWaitFor([&] { return first.isNull() && second.isNull(); }, 5000));
    EXPECT_EQ(root->findChildren<prj::qt::model::QSetup*>().size(), 1u);
    EXPECT_EQ(root->findChildren<prj::qt::model::QScene*>().size(), 1u) << "old scenes go with their setup";

    test::Temp_dir dir;
    const auto broken = dir / "broken.pto";
    ASSERT_FALSE(::tavin::util::write_text_file(broken, "p f2 w3000 h1500 v360\ni w40 h30 f0 v100 @@@\n"));
    const auto huge = dir / "huge.pto";
    {
        // Sparse: a valid project followed by zeros up to just over 64 MiB.
        std::ofstream out(huge, std::ios::binary);
        out << ::tavin::util::read_text_file(pto("pose.pto"));
    }
    std::filesystem::resize_file(huge, Video_controller::max_setup_file_size + 1);
    const struct {
        std::string path;
        int reports;  // Info lines of the importer
    } files[] = {{broken.string(), 1}, {(dir / "missing.pto").string(), 0}, {huge.string(), 0}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.path);
        test::Log_capture log;
        QSignalSpy changed(&video(), &Video_controller::setupFromPathChanged);
        video().on_setup_path_selected(f.path);
        EXPECT_EQ(count_records(log, Severity::Error, "Error loading setup from file " + f.path), 1);
        int infos = 0;
        for (const auto& record : log.records()) infos += record.severity == Severity::Info;
        EXPECT_EQ(infos, f.reports);
        EXPECT_EQ(changed.count(), 0);
        EXPECT_EQ(video().setup_from_file(), file);
    }
}

// Setups keep arriving on the control thread while the GUI thread draws
// the scene in the window.
TEST_F(VideoControllerSetupTest, SetupsArriveWhileTheSceneIsDrawn) {
    video().set_root_item(root);
    const std::string json = setup_json("drawn");
    auto message = std::make_shared<pbc::MessageBase>();
    message->mutable_response()->set_type(pbc::GET_DATA_CONTENT);
    auto* content = message->mutable_response()
                        ->MutableExtension(pbc::GetDataContentResponseMessage::GetDataContentResponse)
                        ->add_datacontent();
    content->set_type(pbc::PROJECTION_SETUP);
    content->set_data(json);
    content->set_id("drawn");
    const auto safe = std::make_shared<Control_message_holder>(std::move(message));
    QSignalSpy rebuilt(&video(), &Video_controller::setupChanged);
    // Each setup after the first waits for a frame drawn since the one
    // before, so setups and frames interleave however fast the machine is.
    std::mutex mutex;
    std::condition_variable drawn;
    int frames = 0;
    QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] {
        {
            std::lock_guard lock(mutex);
            ++frames;
        }
        drawn.notify_all();
    });
    std::atomic<bool> done{false};
    std::atomic<bool> starved{false};
    std::thread control([&] {
        for (int i = 0; i < 20 && !starved; ++i) {
            int seen = 0;
            {
                std::lock_guard lock(mutex);
                seen = frames;
            }
            video().on_control_message(safe);
            std::unique_lock lock(mutex);
            if (!drawn.wait_for(lock, 10s, [&] { return frames > seen; })) starved = true;
        }
        done = true;
    });
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            view.update();
            return done.load();
        },
        60000));
    control.join();
    EXPECT_FALSE(starved) << "no frame drawn between two setups";
    EXPECT_TRUE(QTest::qWaitFor([&] { return rebuilt.count() == 20; }, 5000)) << rebuilt.count();
    {
        std::lock_guard lock(mutex);
        EXPECT_GT(frames, 0);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return root->findChildren<prj::qt::model::QSetup*>().size() == 1u; }, 5000));
}

// A received setup fills the cameras of the store; binding gives each
// camera the local system's stream and the scene shows its picture.
TEST_F(VideoControllerSetupTest, BoundCamerasShowTheStreamInTheScene) {
    static const bool registered = [] {
        Plugin().registerTypes("Tavin");
        ::tavin::app::qel::register_data_qml_types();
        flux::register_quick_flux_types();
        app::qel::register_report_types();
        prj::qt::QProjectionQmlPlugin().registerTypes("org.tavin.prj");
        return true;
    }();
    (void)registered;
    view.engine()->rootContext()->setContextProperty("tavin", context.get());
    view.resize(640, 320);
    view.setSource(QUrl::fromLocalFile(QString(TAVIN_SOURCE_DIR) + "/sdk/tests/tavin/gui/qml/scene_page.qml"));
    QQuickItem* page = view.rootObject();
    ASSERT_NE(page, nullptr) << view.errors().value(0).toString().toStdString();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    video().set_root_item(qvariant_cast<QQuickItem*>(page->property("textures")));
    deliver({{pbc::PROJECTION_SETUP, setup_json("cameras", "?sink=video out"), "cameras"}});
    // Deadlines for a thread-checked build on a loaded machine: this thread
    // draws the scene between the loader's rounds (the basic render loop),
    // and there a frame of the scene takes 1 to 3 s; each of the four
    // rounds waits for one to three of them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->property("cameraCount").toInt() == 3; }, 20000));
    QMetaObject::invokeMethod(page, "bind");
    auto* stream = qobject_cast<Video_item*>(video().getSource("?sink=video out"));
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->property("boundCount").toInt() == 3; }, 90000))
        << "bound " << page->property("boundCount").toInt() << ", cameras left "
        << page->property("camerasLeft").toInt();
    for (auto* camera : display()->findChildren<prj::qt::model::QCamera*>())
        EXPECT_EQ(camera->getSource(), stream) << camera->getSourceQuery().toStdString();
    const QString shots = QString(TAVIN_BINARY_DIR) + "/screenshots";
    QDir().mkpath(shots);
    ASSERT_TRUE(send_stream_until([&] { return stream->framesDrawn() > 0; })) << "the hidden item draws";
    // pose.pto's cameras look at yaw 30, -45 and 0 of the full circle the
    // window shows: the ball is drawn inside their part of the picture.
    // The three cameras' pictures overlap and every camera shows the same
    // stream: the scene blends one camera's ball with another's black
    // background into grey, and is white only where two balls meet. So
    // the ball's pixels are those well above the black of the picture and
    // the page's dark grey. The ball moves from frame to frame, and a
    // loaded machine may show an earlier frame than the last one sent: the
    // whole window is counted (seen: the ball just right of the cameras'
    // middle part, at load 30).
    const int white = send_stream_until_white(view, QRect(QPoint(0, 0), view.size()), 50,
                                              shots + "/scene_of_the_stream.png", 100);
    EXPECT_GT(white, 50) << "the ball in the scene";
    // A failed picture is kept apart: the next passing run overwrites the other.
    if (white <= 50) QFile::copy(shots + "/scene_of_the_stream.png", shots + "/scene_of_the_stream.failed.png");
}

} // namespace
} // namespace tavin::gui::qml
