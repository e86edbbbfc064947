#pragma once
// Do not include directly: owning pointers for FFmpeg's demuxer, decoder,
// packet and frame objects, shared by the players and the frame extractor.
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace tavin::gui::media::detail {

struct Format_context_deleter {
    void operator()(AVFormatContext* context) const noexcept { avformat_close_input(&context); }
};
using Format_context_ptr = std::unique_ptr<AVFormatContext, Format_context_deleter>;

struct Codec_context_deleter {
    void operator()(AVCodecContext* context) const noexcept { avcodec_free_context(&context); }
};
using Codec_context_ptr = std::unique_ptr<AVCodecContext, Codec_context_deleter>;

struct Packet_deleter {
    void operator()(AVPacket* packet) const noexcept { av_packet_free(&packet); }
};
using Packet_ptr = std::unique_ptr<AVPacket, Packet_deleter>;

struct Frame_deleter {
    void operator()(AVFrame* frame) const noexcept { av_frame_free(&frame); }
};
using Frame_ptr = std::unique_ptr<AVFrame, Frame_deleter>;

} // namespace tavin::gui::media::detail
