/*
 * Builds messages with Message_builder and its nested builders and checks the protobuf fields that
 * result. The constructor takes the stream indices and stamps the creation time; data items,
 * sensors and system information are then added through builders that write into the message held
 * by Message_builder. The tests look at that message through message(), or take it out with
 * take_message, after which the builder holds none. Setters return their builder, so calls can be
 * chained.
 */
#include "tavin/msg/container/v1/message_builder.h"

#include <functional>

#include <gtest/gtest.h>

namespace tavin::msg::container::v1 {
namespace {

using pb::container::v1::coordinates::Time;
using pb::container::v1::data::Codec;
using pb::container::v1::data::MediaCodecProperties;
using pb::container::v1::data::VideoCodecProperties;
using pb::container::v1::sensors::Sensor;
using Strings = std::vector<std::string>;

// Copies the repeated field into a vector, so that order and repeats count in a comparison.
Strings stream_indices(const pb::container::v1::data::Data& data) {
    return Strings(data.streamindices().begin(), data.streamindices().end());
}

TEST(MessageBuilder, StampsTheCreationTimeFirst) {
    // The clock is read on both sides of the constructor, so the creation stamp must lie between
    // the two values without a guess at how long construction takes.
    const std::uint64_t before = utc_now_stamp();
    Message_builder builder("0");
    const std::uint64_t after = utc_now_stamp();
    builder.set_source_id("cam").add_data("frame");
    builder.add_time_coordinate(7, Time::Device, Time::Pts);
    const auto message = builder.take_message();
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(builder.message(), nullptr);

    EXPECT_EQ(message->sourceid(), "cam");
    ASSERT_EQ(message->coordinates_size(), 2);
    const auto& creation = message->coordinates(0);
    EXPECT_EQ(creation.mytype(), Coordinate::Time);
    // The other time coordinate has the format Pts, so a search for UtcEpoch can only find the
    // creation time. The builder still knows its stamp after the message was taken.
    EXPECT_EQ(find_time_stamp(message->coordinates(), Time::UtcEpoch), builder.creation_stamp());
    EXPECT_GE(builder.creation_stamp(), before);
    EXPECT_LE(builder.creation_stamp(), after);
    EXPECT_EQ(message->coordinates(1).GetExtension(Time::coordinate).source(), Time::Device);

    ASSERT_EQ(message->data_size(), 1);
    EXPECT_EQ(message->data(0).buffer(), "frame");
    EXPECT_EQ(stream_indices(message->data(0)), Strings{"0"});
    // True only if all required fields are set, which serializing the message depends on.
    EXPECT_TRUE(message->IsInitialized());
}

TEST(MessageBuilder, GivesEveryDataItemTheStreamIndices) {
    // The second list is unsorted and has a repeat: the indices must arrive as given, neither
    // sorted nor made unique. An empty list leaves the items without any index.
    for (const Strings& indices : {Strings{}, Strings{"b", "a", "b"}}) {
        SCOPED_TRACE(indices.size());
        Message_builder builder(indices);
        builder.add_data("1");
        builder.add_data("2");
        const auto& message = *builder.message();
        ASSERT_EQ(message.data_size(), 2);
        EXPECT_EQ(stream_indices(message.data(0)), indices);
        EXPECT_EQ(stream_indices(message.data(1)), indices);
    }
}

TEST(MessageBuilder, DescribesVideoData) {
    Message_builder builder("0");
    auto data = builder.add_data("frame");
    // metadata and video_codec step down into nested builders, so the setters after them apply to
    // that inner level. The data id is built from the arguments here and not from the codec fields
    // set later, which is why the values appear twice.
    data.set_media_data_id(MediaCodecProperties::CODEC_ID_H264, VideoCodecProperties::PIX_FMT_YUV420P, 1920, 1080)
        .metadata()
        .set_frame_rate(25.0)
        .video_codec()
        .set_codec_id(MediaCodecProperties::CODEC_ID_H264)
        .set_pixel_format(VideoCodecProperties::PIX_FMT_YUV420P)
        .set_width(1920)
        .set_height(1080);
    const auto& message = *builder.message();

    EXPECT_EQ(message.data(0).dataid(), "3-28-0-1920-1080");
    // A reference into the message, so the checks at the end see later changes through it.
    const auto& codec = message.data(0).metadata().codec();
    // The chain above sets neither of these types by name; they come with opening the video codec.
    EXPECT_EQ(codec.majortype(), Codec::MEDIA);
    EXPECT_EQ(codec.mediacodec(), Codec::VIDEO);
    EXPECT_FALSE(codec.properties().has_mytype());
    EXPECT_EQ(get_frame_rate(message, 0), 25.0);
    EXPECT_EQ(get_codec_id(message, 0), MediaCodecProperties::CODEC_ID_H264);
    EXPECT_EQ(get_pixel_format(message, 0), VideoCodecProperties::PIX_FMT_YUV420P);
    EXPECT_EQ(get_video_size(message, 0), (Video_size{1920, 1080}));

    // Opening the codec again keeps what is there.
    data.metadata().video_codec().set_width(640);
    EXPECT_EQ(get_video_size(message, 0), (Video_size{640, 1080}));
    // Changes the major type alone: the media codec stays VIDEO although the major type is now
    // TEXT.
    data.metadata().set_codec_type(Codec::TEXT);
    EXPECT_EQ(codec.majortype(), Codec::TEXT);
    EXPECT_EQ(codec.mediacodec(), Codec::VIDEO);
}

TEST(MessageBuilder, TypesSensorsByTheirLastValue) {
    struct Case {
        const char* name;
        std::function<void(Sensor_builder&)> add;
        Sensor::DataType type;
    };
    // The values need the type they are meant for: -(1LL << 40) does not fit into 32 bits,
    // 4000000000 exceeds the signed 32-bit limit of 2147483647, and 1ULL << 63 exceeds the signed
    // 64-bit limit. A detour through a narrower type would change them.
    const Case cases[] = {
        {"string", [](Sensor_builder& s) { s.add_string_value("x"); }, Sensor::STRING},
        {"int", [](Sensor_builder& s) { s.add_int_value(-1); }, Sensor::INTEGER},
        {"double", [](Sensor_builder& s) { s.add_double_value(0.5); }, Sensor::DOUBLE},
        {"float", [](Sensor_builder& s) { s.add_float_value(0.5f); }, Sensor::FLOAT},
        {"long", [](Sensor_builder& s) { s.add_long_value(-(1LL << 40)); }, Sensor::LONG},
        {"unsigned int", [](Sensor_builder& s) { s.add_unsigned_int_value(4000000000u); }, Sensor::UNSIGNED_INTEGER},
        {"unsigned long", [](Sensor_builder& s) { s.add_unsigned_long_value(1ULL << 63); }, Sensor::UNSIGNED_LONG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Message_builder builder("0");
        auto sensor = builder.add_sensor();
        sensor.set_name("temperature").set_unit(pb::container::v1::units::Unit::Celcius).set_structure(Sensor::SCALAR);
        sensor.add_dimension(1);
        c.add(sensor);
        const Sensor& s = builder.message()->sensors(0);
        EXPECT_EQ(s.data(), c.type);
        EXPECT_EQ(s.name(), "temperature");
        EXPECT_EQ(s.units().unitvalue(), pb::container::v1::units::Unit::Celcius);
        EXPECT_EQ(s.structure(), Sensor::SCALAR);
        EXPECT_EQ(s.dimension_size(), 1);
        // Adding up the sizes of all seven lists shows that the value went into one list and left
        // no copy in another.
        const int values = s.strvalue_size() + s.intvalue_size() + s.doublevalue_size() + s.floatvalue_size() +
                           s.longvalue_size() + s.unsignedintvalue_size() + s.unsignedlongvalue_size();
        EXPECT_EQ(values, 1);
    }
    // A second value of another type moves `Data` on and keeps both lists.
    Message_builder builder("0");
    builder.add_sensor().add_int_value(1).add_double_value(2.0);
    const Sensor& s = builder.message()->sensors(0);
    EXPECT_EQ(s.data(), Sensor::DOUBLE);
    EXPECT_EQ(s.intvalue_size(), 1);
    EXPECT_EQ(s.doublevalue_size(), 1);
}

TEST(MessageBuilder, FillsSystemInformation) {
    Message_builder builder(Strings{});
    // Capacity, available and free get different numbers, so arguments passed on in the wrong
    // order would show below.
    builder.add_system_info()
        .set_cpu_usage(12.5f)
        .add_cpu_info("cpu0", 0.25)
        .add_space_info("C:", 100, 40, 50)
        .add_space_info("/data", 1, 2, 3);
    const auto& info = builder.message()->systeminfo(0);
    // 12.5 and 0.25 have exact binary forms, so comparing them with == is reliable here.
    EXPECT_EQ(info.cpuusage(), 12.5f);
    ASSERT_EQ(info.cpu_size(), 1);
    EXPECT_EQ(info.cpu(0).label(), "cpu0");
    EXPECT_EQ(info.cpu(0).processing(), 0.25);
    ASSERT_EQ(info.diskspaceinfo_size(), 2);
    const auto& space = info.diskspaceinfo(0);
    EXPECT_EQ(space.path(), "C:");
    EXPECT_EQ(space.capacity(), 100u);
    EXPECT_EQ(space.available(), 40u);
    EXPECT_EQ(space.free(), 50u);
    EXPECT_EQ(info.diskspaceinfo(1).path(), "/data");
}

} // namespace
} // namespace tavin::msg::container::v1
