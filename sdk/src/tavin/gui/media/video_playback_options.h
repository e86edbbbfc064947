#pragma once
// The program options of the group "Video playback [advanced]", which set
// up every video item's player: "video-decoder-priority",
// "video-decoder-options", "video-buffer-packet-size",
// "video-framerate-factor" and "video-format". The group is registered by a
// static initialiser, before the command line is parsed.
//
// Readers take the parsed values from po::variables() and throw
// boost::bad_any_cast when a value is missing or of another type. Read them
// after parsing (values are not changed afterwards); any thread.
#include <cstdint>
#include <string>
#include <vector>

#include <QStringList>

#include "tavin/core/key_value.h"

namespace tavin::gui::media {

// Builds the group and adds it to po::options(); true.
bool register_video_playback_options();

// The decoder names, split at every ":" (empty names kept).
QStringList video_decoder_priority();
// Extra options for the demuxer, in the order given.
std::vector<Key_value<>> video_decoder_options();
std::int64_t video_buffer_packet_size();
// At least 1 (a smaller factor or not a number gives 1).
double video_framerate_factor();
// An FFmpeg pixel-format name, or "none".
std::string video_format();

} // namespace tavin::gui::media
