/*
 * Checks the functions that read frame rate, time base, codec and picture data from one data item
 * of a message, and the one that sorts an item by the kind of time stamp it has. Each case starts
 * from the same complete video message and removes or adds one part through a callback. The
 * readers are then called with an item index and must return an empty result, not a default value,
 * when something they depend on is missing.
 */
#include "tavin/msg/container/v1/data_item_readers.h"

#include <functional>

#include <gtest/gtest.h>

#include "tavin/pb/container/v1/coordinates/Time.pb.h"

namespace tavin::msg::container::v1 {
namespace {

using pb::container::v1::coordinates::Time;
using pb::container::v1::data::Codec;
using pb::container::v1::data::Data;
using pb::container::v1::data::MediaCodecProperties;
using pb::container::v1::data::VideoCodecProperties;

// A message whose second data item is a complete H.264 1920x1080 video item
// with frame rate and time base; `change` then removes or alters a part.
Base_type video_message(const std::function<void(Data&)>& change = nullptr) {
    Base_type base;
    base.set_sourceid("cam");
    // Stays empty on purpose: index 0 serves as the item without metadata, the video item is at
    // index 1, and index 2 is already past the end.
    base.add_data();
    Data& data = *base.add_data();
    auto& metadata = *data.mutable_metadata();
    metadata.set_framerate(25.0);
    metadata.mutable_timebase()->set_numerator(1);
    metadata.mutable_timebase()->set_denominator(90000);
    auto& codec = *metadata.mutable_codec();
    codec.set_majortype(Codec::MEDIA);
    codec.set_mediacodec(Codec::VIDEO);
    auto& media = *codec.mutable_properties()->MutableExtension(MediaCodecProperties::MediaProperties);
    media.set_codecid(MediaCodecProperties::CODEC_ID_H264);
    auto& video = *media.MutableExtension(VideoCodecProperties::VideoProperties);
    video.set_pixelformat(VideoCodecProperties::PIX_FMT_YUV420P);
    video.set_width(1920);
    video.set_height(1080);
    // Runs last so that it can take away what was filled in above; a null callback leaves the
    // message complete.
    if (change) change(data);
    return base;
}

// The mutable accessors create any level that is absent, so this suits changes to a single field.
// Called after a parent was cleared, it would bring that parent back empty.
VideoCodecProperties& video_of(Data& data) {
    return *data.mutable_metadata()
                ->mutable_codec()
                ->mutable_properties()
                ->MutableExtension(MediaCodecProperties::MediaProperties)
                ->MutableExtension(VideoCodecProperties::VideoProperties);
}

TEST(DataItemReaders, ReadEveryLevelOrNothing) {
    struct Expected {
        bool frame_rate, time_base, codec_id, pixel_format, video_size;
    };
    struct Case {
        const char* name;
        std::function<void(Data&)> change;
        int index;
        Expected expected;
    };
    // An Expected of {} means all false. Frame rate and time base do not depend on the codec. The
    // rest forms a chain: without the media codec or the codec id, pixel format and size are empty
    // too, even though their fields are still filled. Losing the video properties leaves the codec
    // id readable, and a size needs both width and height.
    const Case cases[] = {
        {"complete", nullptr, 1, {true, true, true, true, true}},
        {"index -1", nullptr, -1, {}},
        {"index past the end", nullptr, 2, {}},
        {"item without metadata", nullptr, 0, {}},
        {"no metadata", [](Data& d) { d.clear_metadata(); }, 1, {}},
        {"no frame rate", [](Data& d) { d.mutable_metadata()->clear_framerate(); }, 1, {false, true, true, true, true}},
        {"no time base", [](Data& d) { d.mutable_metadata()->clear_timebase(); }, 1, {true, false, true, true, true}},
        {"media codec unset, properties filled",
         [](Data& d) { d.mutable_metadata()->mutable_codec()->clear_mediacodec(); },
         1,
         {true, true, false, false, false}},
        {"no codec properties", [](Data& d) { d.mutable_metadata()->mutable_codec()->clear_properties(); }, 1,
         {true, true, false, false, false}},
        {"no codec id",
         [](Data& d) {
             d.mutable_metadata()
                 ->mutable_codec()
                 ->mutable_properties()
                 ->MutableExtension(MediaCodecProperties::MediaProperties)
                 ->clear_codecid();
         },
         1,
         {true, true, false, false, false}},
        {"no video properties",
         [](Data& d) {
             d.mutable_metadata()
                 ->mutable_codec()
                 ->mutable_properties()
                 ->MutableExtension(MediaCodecProperties::MediaProperties)
                 ->ClearExtension(VideoCodecProperties::VideoProperties);
         },
         1,
         {true, true, true, false, false}},
        {"no pixel format", [](Data& d) { video_of(d).clear_pixelformat(); }, 1, {true, true, true, false, true}},
        {"width without height", [](Data& d) { video_of(d).clear_height(); }, 1, {true, true, true, true, false}},
        {"height without width", [](Data& d) { video_of(d).clear_width(); }, 1, {true, true, true, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Base_type base = video_message(c.change);
        const auto frame_rate = get_frame_rate(base, c.index);
        const auto time_base = get_time_base(base, c.index);
        const auto codec_id = get_codec_id(base, c.index);
        const auto pixel_format = get_pixel_format(base, c.index);
        const auto video_size = get_video_size(base, c.index);
        // These assertions end the whole test at the first mismatch, so later cases do not run;
        // the values below are read only where a result is present.
        ASSERT_EQ(frame_rate.has_value(), c.expected.frame_rate);
        ASSERT_EQ(time_base.has_value(), c.expected.time_base);
        ASSERT_EQ(codec_id.has_value(), c.expected.codec_id);
        ASSERT_EQ(pixel_format.has_value(), c.expected.pixel_format);
        ASSERT_EQ(video_size.has_value(), c.expected.video_size);
        if (frame_rate) { EXPECT_EQ(*frame_rate, 25.0); }
        if (time_base) { EXPECT_EQ(time_base->denominator(), 90000u); }
        if (codec_id) { EXPECT_EQ(*codec_id, MediaCodecProperties::CODEC_ID_H264); }
        if (pixel_format) { EXPECT_EQ(*pixel_format, VideoCodecProperties::PIX_FMT_YUV420P); }
        if (video_size) { EXPECT_EQ(*video_size, (Video_size{1920, 1080})); }
    }
}

// Appends a coordinate, so two calls in one change leave two times in call order. Both the type
// and the extension are set, since a coordinate without a time must not count as one.
void add_time(Data& data, std::function<void(Time&)> fill) {
    auto& coordinate = *data.add_coordinates();
    coordinate.set_mytype(pb::container::v1::coordinates::Coordinate::Time);
    fill(*coordinate.MutableExtension(Time::coordinate));
}

TEST(DataItemReaders, ClassifiesTheTimingOfAnItem) {
    struct Case {
        const char* name;
        std::function<void(Data&)> change;
        Data_stamps expected;
    };
    const auto untimed = [](Data& d) { d.clear_coordinates(); };
    // The time base comes first: without it even a pts gives none. Then a pts wins whatever its
    // source and position, as in the row where a device time precedes it. A UTC time counts as
    // device only if the device is its source; from the grabber it falls back to time_base.
    const Case cases[] = {
        {"time base only", untimed, Data_stamps::time_base},
        {"no time base",
         [](Data& d) {
             d.mutable_metadata()->clear_timebase();
             add_time(d, [](Time& t) { t.set_format(Time::Pts); });
         },
         Data_stamps::none},
        {"pts from the device, other fields unset",
         [](Data& d) { add_time(d, [](Time& t) { t.set_format(Time::Pts), t.set_source(Time::Device); }); },
         Data_stamps::pts},
        {"device time before a pts",
         [](Data& d) {
             add_time(d, [](Time& t) { t.set_format(Time::UtcEpoch), t.set_source(Time::Device); });
             add_time(d, [](Time& t) { t.set_format(Time::Pts), t.set_source(Time::Grabber); });
         },
         Data_stamps::pts},
        {"device utc time",
         [](Data& d) { add_time(d, [](Time& t) { t.set_format(Time::UtcEpoch), t.set_source(Time::Device); }); },
         Data_stamps::device},
        {"grabber utc time",
         [](Data& d) { add_time(d, [](Time& t) { t.set_format(Time::UtcEpoch), t.set_source(Time::Grabber); }); },
         Data_stamps::time_base},
        {"coordinate without time", [](Data& d) { d.add_coordinates(); }, Data_stamps::time_base},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(classify_data_stamps(video_message(c.change), 1), c.expected);
    }
    // The message has two items, so index 5 is out of range and gives none instead of failing.
    EXPECT_EQ(classify_data_stamps(video_message(), 5), Data_stamps::none);
}

} // namespace
} // namespace tavin::msg::container::v1
