// The scenes window's capture component: its texture sizes, a video of a
// 4096 × 2048 stream item as the report's MP4, and a snapshot as its PNG.

#include <filesystem>
#include <memory>
#include <string>

#include <QImage>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <gmock/gmock.h>

#include "counter_bars_fixture.h"
#include "support/command.h"
#include "support/temp_dir.h"
#include "tavin/gui/qml/plugin.h"

namespace tavin::gui::qml {
namespace {

// A stream item of the size of the off-screen video items, shown fitted
// into 800 × 400 as the scenes window shows it.
constexpr const char* window_qml = R"(
import QtQuick 2.12
import QtQuick.Window 2.3
import Test.Recorder 1.0
import "qrc:/views"
Window {
    width: 800; height: 400; visible: true
    CounterBars { id: stream; objectName: "stream"; width: 4096; height: 2048; visible: false }
    ShaderEffectSource {
        objectName: "shown"
        anchors.fill: parent
        sourceItem: stream; live: true; recursive: true
    }
    SceneCapture { objectName: "capture"; sourceItem: stream; anchors.centerIn: parent }
})";

// Each test gets its own engine, window and data directory, with the window already exposed and
// drawing when the body starts.
class SceneCaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The comma expression runs both registrations once per process, before the first QML text
        // that imports these types is loaded.
        static const bool registered = (Plugin().registerTypes("Tavin"), test::register_counter_bars(), true);
        (void)registered;
        // Set before the component is created, because the capture's staging file is expected
        // under this directory.
        engine.rootContext()->setContextProperty("tavinApplicationDataRoot",
                                                 QString::fromStdString(dir.path().string()));
        QQmlComponent component(&engine);
        component.setData(window_qml, QUrl("qrc:/scene_capture_test.qml"));
        window.reset(qobject_cast<QQuickWindow*>(component.create()));
        ASSERT_TRUE(window) << component.errorString().toStdString();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), 10000));
        // Being exposed does not yet mean that a frame was drawn, so the set-up also waits on the
        // frame counter.
        test::Frame_counter swapped(window.get());
        ASSERT_TRUE(swapped.wait());
        capture = window->findChild<QObject*>("capture");
        ASSERT_NE(capture, nullptr);
    }

    test::Temp_dir dir;
    QQmlEngine engine;
    // Declared after `engine` and `dir`, so the window and the capture inside it are destroyed
    // before them. `capture` is a plain pointer to an object that lives in the window.
    std::unique_ptr<QQuickWindow> window;
    QObject* capture = nullptr;
};

TEST_F(SceneCaptureTest, TextureKeepsTheSourcesAspectWithAHeightInEights) {
    struct Case {
        int width;
        double source_width, source_height;
        QSize size;
    };
    // The height is width × source height / source width, brought to a multiple of 8. For 4096 ×
    // 2048 that is 1920 × 0.5 = 960. A source height of 1083.4 is 135.4 eights, which becomes 135
    // × 8 = 1080. A source without a size gives a square instead of a division by zero.
    for (const Case& c : {Case{1920, 4096, 2048, {1920, 960}}, Case{1920, 1920, 1080, {1920, 1080}},
                          Case{1920, 1920, 1083.4, {1920, 1080}}, Case{1920, 0, 0, {1920, 1920}}}) {
        QVariant size;
        // The function is written in QML, so its arguments and its result all travel as QVariant.
        QMetaObject::invokeMethod(capture, "textureSizeFor", Q_RETURN_ARG(QVariant, size), Q_ARG(QVariant, c.width),
                                  Q_ARG(QVariant, c.source_width), Q_ARG(QVariant, c.source_height));
        EXPECT_EQ(size.toSizeF().toSize(), c.size) << c.source_width << " x " << c.source_height;
    }
}

TEST_F(SceneCaptureTest, CapturesTheStreamIntoTheStagingFileAt1920By960) {
    const QUrl staging = capture->property("location").toUrl();
    EXPECT_EQ(staging, QUrl::fromLocalFile(QString::fromStdString((dir / "video_staging.mp4").string())));
    // `videoCaptured` is looked up by its signature string because the capture is held as a bare
    // QObject. The spy is in place before `start`, so the signal cannot be missed.
    QSignalSpy captured(capture, SIGNAL(videoCaptured(QUrl)));
    QMetaObject::invokeMethod(capture, "start");
    ASSERT_TRUE(capture->property("recording").toBool());
    // Frames for a while: the stream redraws after every frame shown.
    test::Frame_counter swapped(window.get());
    ASSERT_TRUE(QTest::qWaitFor([&] { return swapped.count() >= 10; }, 60000));
    QMetaObject::invokeMethod(capture, "stop");
    // `stop` does not complete the file at once: `busy` stays true until `videoCaptured` is
    // emitted, and the file is read after that.
    EXPECT_TRUE(capture->property("busy").toBool());
    ASSERT_TRUE(captured.wait(20000));
    EXPECT_EQ(captured.at(0).at(0).toUrl(), staging);
    EXPECT_FALSE(capture->property("busy").toBool());

    int status = -1;
    // `-count_frames` makes ffprobe decode the stream, so the check covers more than the header.
    // The output is one `key=value` per line, which lets codec, width and height be matched as one
    // block.
    const std::string out = test::run_command(
        "ffprobe -v error -count_frames -show_entries stream=codec_name,width,height,nb_read_frames "
        "-of default=noprint_wrappers=1 '" + (dir / "video_staging.mp4").string() + "'", status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_THAT(out, ::testing::HasSubstr("codec_name=h264\nwidth=1920\nheight=960\n"));
    // The number of frames depends on the machine's speed, so the test rules out zero and expects
    // no exact count.
    EXPECT_THAT(out, ::testing::Not(::testing::HasSubstr("nb_read_frames=0")));
}

TEST_F(SceneCaptureTest, SnapshotGivesTheShownPictureToTheCallback) {
    const QString png = QString::fromStdString((dir / "snapshot.png").string());
    // The QML function below finds `snapshotFile` through the root context, which its component
    // inherits from the engine.
    engine.rootContext()->setContextProperty("snapshotFile", png);
    QQmlComponent taker(&engine);
    // The callback has to be a JavaScript function, hence this small object. `saved` takes the
    // result of `saveToFile`, so a picture that could not be written ends in the timeout below.
    taker.setData("import QtQuick 2.12\n"
                  "QtObject { property bool saved: false\n"
                  "  function take(capture, item) {\n"
                  "    return capture.takeSnapshot(item, function(result) { saved = result.saveToFile(snapshotFile) }) } }",
                  QUrl());
    std::unique_ptr<QObject> object(taker.create());
    ASSERT_TRUE(object) << taker.errorString().toStdString();
    QVariant started;
    QMetaObject::invokeMethod(object.get(), "take", Q_RETURN_ARG(QVariant, started),
                              Q_ARG(QVariant, QVariant::fromValue(capture)),
                              Q_ARG(QVariant, QVariant::fromValue(window->findChild<QObject*>("shown"))));
    // The return value says that the snapshot was started. The picture arrives later, through the
    // callback, while `qWaitFor` runs the event loop.
    ASSERT_TRUE(started.toBool());
    ASSERT_TRUE(QTest::qWaitFor([&] { return object->property("saved").toBool(); }, 10000));
    QImage image(png, "PNG");
    // The size is that of the `shown` item, which fills the 800 × 400 window, and not the stream's
    // 4096 × 2048.
    EXPECT_EQ(image.size(), QSize(800, 400));
    EXPECT_FALSE(capture->property("busy").toBool());
}

} // namespace
} // namespace tavin::gui::qml
