// The clip player on an MP4 made by GStreamer (x264enc ! mp4mux), against
// what ffprobe says of the same file.

#include "tavin/gui/media/clip_player.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <QGuiApplication>
#include <QImage>
#include <QQmlEngine>
#include <QQuickView>
#include <QSignalSpy>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "support/command.h"
#include "support/temp_dir.h"

namespace tavin::gui::media {
namespace {

namespace fs = std::filesystem;

// Runs a command and returns its output, also when it fails. The status is checked with EXPECT
// because the fatal ASSERT macros work only in functions that return void.
std::string run(const std::string& command) {
    int status = 0;
    const auto output = tavin::test::run_command(command, status);
    EXPECT_EQ(status, 0) << command << "\n" << output;
    return output;
}

class ClipPlayerTest : public testing::Test {
protected:
    // The clip is encoded once for the whole suite, which is why its path and directory are
    // static. 300 frames at 25 per second give 12 seconds, enough for the seeks below to stay
    // inside it.
    static void SetUpTestSuite() {
        dir_ = new tavin::test::Temp_dir();
        clip_ = new fs::path(dir_->path() / "clip.mp4");
        run("gst-launch-1.0 -q -e videotestsrc pattern=ball num-buffers=300 ! "
            "video/x-raw,format=I420,width=320,height=240,framerate=25/1 ! x264enc ! mp4mux ! filesink location='" +
            clip_->string() + "'");
    }
    static void TearDownTestSuite() {
        delete clip_;
        delete dir_;
    }

    void SetUp() override {
        // The suite makes no window system under the sanitizers.
        if (QGuiApplication::instance() == nullptr) GTEST_SKIP() << "no window system in this build";
        // Made only after the skip check, because a QQuickView needs a QGuiApplication. That is
        // why the member is optional: in a skipped test it stays empty.
        view_.emplace();
        QQuickView& view = *view_;
        // The static makes the registration happen once per process, although SetUp runs for every
        // test.
        static const int registered = qmlRegisterType<Clip_player>("Tavin.Media", 1, 0, "ClipPlayer");
        (void)registered;
        view.resize(320, 240);
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        // The red rectangle lies behind a player with a transparent background, so red shows
        // wherever no frame is drawn. The screenshot check relies on this.
        view.setSource(QUrl("data:text/plain,import QtQuick 2.12; import Tavin.Media 1.0; Rectangle { color: 'red'; "
                            "ClipPlayer { objectName: 'clip'; anchors.fill: parent; muted: true; "
                            "videoCodecPriority: ['CUDA']; backgroundColor: 'transparent' } }"));
        // The view's root object owns the player, so this pointer is valid only as long as view_
        // holds the view.
        player = view.rootObject()->findChild<Clip_player*>("clip");
        ASSERT_NE(player, nullptr);
        view.show();
        // Frames are drawn only once the window is exposed, so the tests must not start before
        // that.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    static QUrl url(const fs::path& path) { return QUrl::fromLocalFile(QString::fromStdString(path.string())); }

    static tavin::test::Temp_dir* dir_;
    static fs::path* clip_;
    std::optional<QQuickView> view_;
    Clip_player* player = nullptr;
};

tavin::test::Temp_dir* ClipPlayerTest::dir_ = nullptr;
fs::path* ClipPlayerTest::clip_ = nullptr;

TEST_F(ClipPlayerTest, PlaysPausesAndSeeksAsFfprobeTimesTheClip) {
    const double probed =
        std::stod(run("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + clip_->string() + "'"));
    // Connected before the source is set, so that no signal is missed.
    QSignalSpy duration(player, &Clip_player::durationChanged);
    player->setSource(url(*clip_));
    // The count is looked at first: a signal sent during setSource has already passed, and wait
    // would then sit out its timeout for another one.
    ASSERT_TRUE(duration.count() > 0 || duration.wait(10000));
    // ffprobe gives seconds and the player milliseconds. The tolerance of 40 ms is one frame at 25
    // per second.
    EXPECT_NEAR(player->duration(), probed * 1000, 40);
    EXPECT_EQ(player->playbackState(), Clip_player::StoppedState);
    EXPECT_EQ(player->error(), Clip_player::NoError);

    player->play();
    EXPECT_EQ(player->playbackState(), Clip_player::PlayingState);
    ASSERT_TRUE(QTest::qWaitFor([&] { return player->position() >= 1000; }, 10000));
    player->pause();
    EXPECT_EQ(player->playbackState(), Clip_player::PausedState);
    const qint64 paused_at = player->position();
    // Here the timeout is the success: the event loop runs for 300 ms and the position must not
    // move.
    EXPECT_FALSE(QTest::qWaitFor([&] { return player->position() != paused_at; }, 300)) << "paused";

    const qint64 frame = 40;
    QSignalSpy sought(player, &Clip_player::seekFinished);
    // From about 1000 ms the steps lead to about 6000, back to 1000 and to 6000 again, so seeking
    // is tried in both directions.
    for (const qint64 step : {5000, -5000, 5000}) {
        SCOPED_TRACE(step);
        const qint64 target = player->position() + step;
        // Taken before the seek, so that the finish of an earlier step is not mistaken for this
        // one.
        const int before = sought.count();
        player->seek(target);
        ASSERT_TRUE(QTest::qWaitFor([&] { return sought.count() > before; }, 10000));
        EXPECT_LE(std::abs(player->position() - target), frame) << player->position() << " for " << target;
        EXPECT_EQ(player->playbackState(), Clip_player::PausedState);
    }
    // A finished seek does not prove that a frame has reached the screen, so the screenshot waits
    // for a drawn one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return player->framesDrawn() > 0; }, 5000));
    const QImage shot = view_->grabWindow();
    if (const char* keep = std::getenv("TAVIN_KEEP_SCREENSHOT")) shot.save(keep);
    // Converting to RGB32 makes the pixel opaque, so it can be compared with qRgb. Red near the
    // corner would mean that the clip leaves the background uncovered.
    EXPECT_NE(shot.convertToFormat(QImage::Format_RGB32).pixel(5, 5), qRgb(255, 0, 0)) << "the clip covers the view";

    // Playing on from a seek.
    const qint64 from = player->position();
    player->play();
    // 400 ms is ten frames, so the clip is really playing on and not just showing the frame it
    // sought.
    ASSERT_TRUE(QTest::qWaitFor([&] { return player->position() >= from + 400; }, 10000));
}

TEST_F(ClipPlayerTest, ATruncatedClipSetsTheError) {
    std::ifstream in(*clip_, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    const fs::path truncated = dir_->path() / "truncated.mp4";
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before the player opens it. mp4mux writes its index at the end by default, so the first half
    // lacks it.
    std::ofstream(truncated, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    QSignalSpy errors(player, &Clip_player::errorChanged);
    player->setSource(url(truncated));
    ASSERT_TRUE(errors.count() > 0 || errors.wait(10000));
    EXPECT_NE(player->error(), Clip_player::NoError);
    EXPECT_FALSE(player->errorString().isEmpty());
    player->play();
    // With an error set, play has no effect and the state stays stopped.
    EXPECT_EQ(player->playbackState(), Clip_player::StoppedState);

    // A missing file is a resource error; a good one clears it.
    player->setSource(url(dir_->path() / "missing.mp4"));
    // Waits for this particular error, because the truncated clip has already left some error set.
    ASSERT_TRUE(QTest::qWaitFor([&] { return player->error() == Clip_player::ResourceError; }, 10000));
    player->setSource(url(*clip_));
    // Checked without waiting: setting a source has to clear the old error at once, before the new
    // clip is loaded.
    EXPECT_EQ(player->error(), Clip_player::NoError);
    EXPECT_TRUE(player->errorString().isEmpty());
}

} // namespace
} // namespace tavin::gui::media
