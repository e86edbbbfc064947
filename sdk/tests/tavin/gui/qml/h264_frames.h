/*
 * Builds H.264 test input in two independent steps. H264_frames runs a GStreamer pipeline from
 * construction to destruction and hands its output out as plain byte strings, pulled one at a time
 * with next() or drained with all(). video_message() then wraps such strings, described by
 * Video_item, into a single message. The strings own their bytes, so they stay valid after the
 * pipeline is gone.
 */
#pragma once
// Test streams: access units of H.264 made by x264enc from videotestsrc
// (byte-stream, one access unit per buffer), and base-type messages
// carrying them the way the presentation delivers video.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

// Cases name only the fields that matter to them.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include "tavin/cmp/msg/base_type_message.h"
#include "tavin/pb/container/v1/BaseType.pb.h"
#include "tavin/pb/container/v1/data/MediaCodecProperties.pb.h"
#include "tavin/pb/container/v1/data/VideoCodecProperties.pb.h"

namespace tavin::test {

// The bytes of a sample's buffer; the sample is released.
inline std::string take_bytes(GstSample* sample) {
    // The buffer belongs to the sample and is not released separately. Its bytes have to be copied
    // before the unmap, since map.data is valid only while mapped.
    GstMapInfo map;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    gst_buffer_map(buffer, &map, GST_MAP_READ);
    std::string bytes(reinterpret_cast<const char*>(map.data), map.size);
    gst_buffer_unmap(buffer, &map);
    gst_sample_unref(sample);
    return bytes;
}

class H264_frames {
public:
    // count < 0: a live, endless stream.
    H264_frames(int width, int height, int count, const char* pattern = "smpte") {
        // With key-int-max=10 a key frame comes at least every 10 frames: a count of 25 has them
        // at frames 0, 10 and 20 at the latest. zerolatency turns off B-frames and lookahead, so
        // units come out in display order without being held back. sync=false delivers them as
        // soon as they are encoded, not at 25 a second. A count of -1 is videotestsrc's own value
        // for no limit.
        const std::string description =
            "videotestsrc name=src pattern=" + std::string(pattern) + (count < 0 ? " is-live=true" : "") +
            " num-buffers=" + std::to_string(count) + " ! video/x-raw,format=I420,width=" + std::to_string(width) +
            ",height=" + std::to_string(height) +
            ",framerate=25/1 ! x264enc tune=zerolatency speed-preset=ultrafast key-int-max=10 ! "
            "video/x-h264,stream-format=byte-stream,alignment=au ! appsink name=out sync=false";
        GError* error = nullptr;
        pipeline_ = gst_parse_launch(description.c_str(), &error);
        if (error != nullptr) g_error_free(error);
        sink_ = gst_bin_get_by_name(GST_BIN(pipeline_), "out");
        gst_element_set_state(pipeline_, GST_STATE_PLAYING);
    }
    ~H264_frames() {
        // GStreamer requires the NULL state before the last reference goes; it also stops the
        // streaming threads. sink_ is a reference of its own, from gst_bin_get_by_name, and is
        // released besides the pipeline's.
        gst_element_set_state(pipeline_, GST_STATE_NULL);
        gst_object_unref(sink_);
        gst_object_unref(pipeline_);
    }
    // A copy would release the same two references a second time.
    H264_frames(const H264_frames&) = delete;
    H264_frames& operator=(const H264_frames&) = delete;

    // The next access unit; none at the end or after 5 s.
    std::optional<std::string> next() {
        GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink_), 5 * GST_SECOND);
        if (sample == nullptr) return std::nullopt;
        return take_bytes(sample);
    }

    // Needs a finite count: an endless stream keeps next() supplying frames. A stall of 5 s ends
    // the list just as the end of the stream does.
    std::vector<std::string> all() {
        std::vector<std::string> frames;
        while (auto frame = next()) frames.push_back(std::move(*frame));
        return frames;
    }

private:
    GstElement* pipeline_ = nullptr;
    GstElement* sink_ = nullptr;
};

// One data entry of a message. Width and height are written as they stand, so a case that leaves
// them out announces 0 × 0.
struct Video_item {
    std::string buffer;
    std::vector<std::string> streams{"0"};
    int codec = pb::container::v1::data::MediaCodecProperties::CODEC_ID_H264;
    int pixel_format = pb::container::v1::data::VideoCodecProperties::PIX_FMT_YUV420P;
    unsigned width = 0;
    unsigned height = 0;
    double rate = 25.0;
};

// Entries keep the order of items, and an empty list gives a message without data. The video
// properties are an extension inside the media properties, which are themselves an extension of
// the codec's properties, so both levels have to be filled.
inline std::shared_ptr<const cmp::msg::Base_type_safe_message> video_message(const std::vector<Video_item>& items) {
    namespace data = pb::container::v1::data;
    auto message = std::make_shared<pb::container::v1::BaseType>();
    message->set_sourceid("camera");
    for (const Video_item& item : items) {
        data::Data* d = message->add_data();
        d->set_buffer(item.buffer);
        for (const std::string& stream : item.streams) d->add_streamindices(stream);
        data::Metadata* metadata = d->mutable_metadata();
        metadata->set_framerate(item.rate);
        data::Codec* codec = metadata->mutable_codec();
        codec->set_majortype(data::Codec::MEDIA);
        codec->set_mediacodec(data::Codec::VIDEO);
        auto* media = codec->mutable_properties()->MutableExtension(data::MediaCodecProperties::MediaProperties);
        media->set_codecid(static_cast<data::MediaCodecProperties::MediaCodecId>(item.codec));
        auto* video = media->MutableExtension(data::VideoCodecProperties::VideoProperties);
        video->set_width(item.width);
        video->set_height(item.height);
        video->set_pixelformat(static_cast<data::VideoCodecProperties::PixelFormatType>(item.pixel_format));
    }
    return std::make_shared<const cmp::msg::Base_type_safe_message>(
        std::make_shared<cmp::msg::Base_type_safe>(std::move(message)));
}

} // namespace tavin::test
