// A video item fed through its presentation source by hand: what the
// chosen format does to its size, frame rate and raw payloads, and how it
// treats frames out of order and data it does not know.

#include <memory>
#include <string>

#include <QCoreApplication>
#include <gtest/gtest.h>

#include "support/log_capture.h"
#include "support/program_options.h"
#include "tavin/gui/media/media_player.h"
#include "tavin/gui/qml/tavin_video_source.h"
#include "tavin/gui/qml/video_item.h"
#include "tavin/msg/container/v1/message_builder.h"
#include "tavin/tsf/data_description_tree.h"

namespace tavin::gui::qml {
namespace {

using boost::property_tree::ptree;
using Severity = log::Severity;
namespace container = msg::container::v1;
namespace pbd = pb::container::v1::data;

int count_records(const test::Log_capture& log, Severity severity, const std::string& part) {
    int n = 0;
    for (const auto& record : log.records())
        if (record.severity == severity && record.text.find(part) != std::string::npos) ++n;
    return n;
}

ptree format_tree(std::optional<int> width, std::optional<int> height, std::optional<double> rate = std::nullopt,
                  std::optional<int> codec = pbd::MediaCodecProperties::CODEC_ID_RAWVIDEO,
                  std::optional<int> pixel = pbd::VideoCodecProperties::PIX_FMT_YUV420P) {
    ptree format;
    if (rate) format.put(tsf::framerate_key(), *rate);
    if (codec) format.put(tsf::codec_key(), *codec);
    if (pixel) format.put(tsf::pixel_key(), *pixel);
    tsf::put_frame_size(width, height, format);
    ptree tree;
    tsf::put_transport({1}, tree);
    tree.put_child(ptree::path_type(tsf::format_path(0, 0), '.'), format);
    return tree;
}

// A message of one data entry whose only time coordinate is the stamp.
Base_type_safe stamped(std::uint64_t stamp, double rate = 0) {
    container::Message_builder builder("0");
    builder.message()->clear_coordinates();
    builder.add_time_coordinate(stamp, pb::container::v1::coordinates::Time::Grabber,
                                pb::container::v1::coordinates::Time::UtcEpoch);
    auto data = builder.add_data(std::string(16, 'x'));
    if (rate > 0) data.metadata().set_frame_rate(rate);
    return std::make_shared<Base_type_holder>(builder.take_message());
}

class VideoItemTableTest : public testing::Test {
protected:
    ~VideoItemTableTest() override { source->detach(); }

    void select(const ptree& tree) {
        source->transformation_output_tree() = tree;
        source->on_transformation_selected();
        QCoreApplication::processEvents();  // the posted size
    }
    const std::map<std::string, std::string>& format_options() { return item.player()->player().options_for_format(); }

    // The player reads the video playback options.
    const bool parsed = (test::parse_program_options({}), true);
    Video_item item;
    std::shared_ptr<Tavin_video_source> source = std::make_shared<Tavin_video_source>(
        lyr::Resource_query("?sink=video out&name=table"), item.describe_input(), &item);
};

TEST_F(VideoItemTableTest, DescribesWhatItsPlayerTakes) {
    ASSERT_NE(item.player(), nullptr);
    EXPECT_EQ(item.status(), "Unregistered");
    const ptree& described = source->get_configuration();
    EXPECT_EQ(tsf::get_transports(described), (std::set<std::int32_t>{1, 2}));
    const auto formats = described.get_child(ptree::path_type(tsf::formats_path(0), '.'));
    EXPECT_EQ(formats.size(), item.player()->formats()->size());
    bool h264 = false;
    for (const auto& [key, format] : formats)
        h264 = h264 || tsf::get_codec(format) == pbd::MediaCodecProperties::CODEC_ID_H264;
    EXPECT_TRUE(h264);
}

TEST_F(VideoItemTableTest, TheChosenFormatSizesTheItem) {
    ptree no_path;
    no_path.put("transport", 1);
    const struct {
        const char* name;
        ptree tree;
        double width, height;
        const char* status;
    } cases[] = {
        {"no width", format_tree(std::nullopt, 720), 1920, 1080, "Connected"},
        {"no height", format_tree(1280, std::nullopt), 1920, 1080, "Connected"},
        {"both", format_tree(1280, 720), 1280, 720, "Connected"},
        {"empty tree", ptree(), 0, 0, "Video format not supported"},
        {"no format in the tree", no_path, 0, 0, "Video format not supported"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        item.setImplicitWidth(0);
        item.setImplicitHeight(0);
        select(c.tree);
        EXPECT_EQ(item.status(), c.status);
        EXPECT_EQ(item.implicitWidth(), c.width);
        EXPECT_EQ(item.implicitHeight(), c.height);
    }
}

TEST_F(VideoItemTableTest, AFormatRateIsKeptAndTheEstimatorIsNotAsked) {
    select(format_tree(64, 48, 25.0));
    ASSERT_EQ(item.frame_rate(), 25.0);
    EXPECT_EQ(item.player()->player().frame_rate(), 25.0);
    // Frames saying 50 would make the estimator say 50.
    for (int i = 0; i < 40; ++i) source->receive({1, stamped(1000 + i, 50.0), 0, {}});
    EXPECT_EQ(item.frame_rate(), 25.0);
    EXPECT_EQ(item.player()->player().frame_rate(), 25.0);
}

TEST_F(VideoItemTableTest, FramesOutOfOrderAreReportedOncePerInterval) {
    select(format_tree(64, 48, 25.0));
    test::Log_capture log;
    source->receive({1, stamped(1'000'000), 0, {}});
    source->receive({1, stamped(1'000'000), 0, {}});  // equal: in order
    // A message without a time coordinate neither reports nor resets.
    container::Message_builder plain("0");
    plain.message()->clear_coordinates();
    plain.add_data("x");
    source->receive({1, std::make_shared<Base_type_holder>(plain.take_message()), 0, {}});
    EXPECT_EQ(count_records(log, Severity::Warning, "Video frames out of order."), 0);
    for (int i = 0; i < 300; ++i) source->receive({1, stamped(999'999 - i), 0, {}});
    EXPECT_EQ(count_records(log, Severity::Warning, "Video frames out of order."), 1);
}

TEST_F(VideoItemTableTest, RawPayloadsNeedTheWholeFormatAndOtherKindsAreIgnored) {
    const struct {
        const char* name;
        ptree tree;
    } lacking[] = {
        {"no codec", format_tree(64, 48, 25.0, std::nullopt)},
        {"no pixel format", format_tree(64, 48, 25.0, pbd::MediaCodecProperties::CODEC_ID_RAWVIDEO, std::nullopt)},
        {"no width", format_tree(std::nullopt, 48, 25.0)},
    };
    test::Log_capture log;
    for (const auto& c : lacking) {
        SCOPED_TRACE(c.name);
        select(c.tree);
        source->receive({2, nullptr, 0, std::string(64 * 48 * 3 / 2, '\x80')});
        EXPECT_TRUE(format_options().empty()) << "nothing reached the player";
    }
    EXPECT_EQ(count_records(log, Severity::Warning, "Raw frame dropped"), 1) << "one line per 5 s";
    source->receive({3, stamped(5), 0, std::string(64 * 48 * 3 / 2, '\x80')});
    EXPECT_TRUE(format_options().empty()) << "kind 3";

    select(format_tree(64, 48, 25.0));
    source->receive({2, nullptr, 0, std::string(64 * 48 * 3 / 2, '\x80')});
    ASSERT_FALSE(format_options().empty());
    EXPECT_EQ(format_options().at("video_size"), "64x48");
    EXPECT_EQ(format_options().at("format_whitelist"), "rawvideo");
    EXPECT_EQ(format_options().at("pixel_format"), "yuv420p");
}

} // namespace
} // namespace tavin::gui::qml
