#pragma once
// tavin::gui::media::Base_type_player: the player set-up of one video
// item: a media player drawing into the item's renderer, the media input
// it reads, and the formats the item accepts.
//
// Made with the "Video playback [advanced]" options (decoders, buffer
// size, a pixel format forced on the renderer). The first pushed message
// gives the demuxer its options: the stream's frame size, the demuxer
// named after its codec and its pixel format, overridden by
// "video-decoder-options". The item then pushes every message, sets the
// frame rate when it becomes known (scaled by "video-framerate-factor"; the
// next push drops the backlog), plays after the first push that succeeded
// and stops when it goes. The player is live: it shows the newest frame and
// drops those a newer one overtook (Media_player).
//
// The set-up owns the player and the input; the input goes after the
// player has stopped reading it. The renderer is borrowed and must outlive
// `stop` (or the set-up).
//
// Not thread-safe: the owner serialises its calls (the item's frame
// mutex); the player and input have their own threads and locks.
#include <memory>
#include <vector>

#include <QVariantHash>

#include "tavin/gui/media/base_type_safe_idx_media_io.h"
#include "tavin/gui/media/format.h"

namespace tavin::gui::media {

class Media_player;
class Video_renderer;

class Base_type_player {
public:
    // Throws what reading an option throws (boost::bad_any_cast).
    static std::unique_ptr<Base_type_player> make(Video_renderer& renderer);
    // Stops.
    ~Base_type_player();
    Base_type_player(const Base_type_player&) = delete;
    Base_type_player& operator=(const Base_type_player&) = delete;

    // The input's push; the first message also sets the format options.
    bool push(const std::shared_ptr<Base_type_message>& message, int index);
    void set_frame_rate(double rate);
    void play();
    // Closes the input, stops the player and lets go of the renderer.
    void stop();
    std::shared_ptr<std::vector<Format>> formats() const { return format_list_; }

    Media_player& player() { return *player_; }
    Base_type_safe_idx_media_io& input() { return *input_; }

private:
    Base_type_player();
    // Declared before the player: destroyed after it.
    std::unique_ptr<Base_type_safe_idx_media_io> input_;
    std::unique_ptr<Media_player> player_;
    std::shared_ptr<std::vector<Format>> format_list_;
    bool format_options_set_ = false;
    bool flush_pending_ = false;
};

// The demuxer options the message's data entry at `index` gives:
// "video_size" (WxH), "format_whitelist" (the codec's name) and
// "pixel_format", each only when the message holds it and the schema
// names it. Reads the message under its shared lock.
QVariantHash make_format_options(const std::shared_ptr<Base_type_message>& message, int index);
// The pairs of "video-decoder-options" set over the hash, in order.
QVariantHash add_decoder_options(QVariantHash hash);

} // namespace tavin::gui::media
