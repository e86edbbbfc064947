/*
 * Wires a queueing media input to a live media player and a borrowed renderer, and translates
 * message metadata into demuxer options. Construction applies the playback settings; the first
 * push derives the format options before its data enters the queue. Later pushes go straight to
 * the input, except that a frame rate change makes the next one flush the queue first.
 */
#include "tavin/gui/media/base_type_player.h"

#include <map>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <QString>

#include "tavin/core/text.h"
#include "tavin/gui/media/codec_factory.h"
#include "tavin/gui/media/media_player.h"
#include "tavin/gui/media/name_tables.h"
#include "tavin/gui/media/video_playback_options.h"
#include "tavin/gui/media/video_renderer.h"
#include "tavin/log/entry.h"
#include "tavin/msg/container/v1/data_item_readers.h"

namespace tavin::gui::media {

namespace {

namespace container = msg::container::v1;

// A value the table lacks gives an empty string and found false, and the caller then leaves the
// option out. A table name "H264" would come back as "h264".
QString lower_name(const Name_table& table, int value, bool& found) {
    const auto name = table.name(value);
    found = name.has_value();
    return found ? QString::fromStdString(*name).toLower() : QString();
}

} // namespace

std::unique_ptr<Base_type_player> Base_type_player::make(Video_renderer& renderer) {
    std::unique_ptr<Base_type_player> made(new Base_type_player());
    made->input_ = std::make_unique<Base_type_safe_idx_media_io>();
    made->player_ = std::make_unique<Media_player>();
    made->format_list_ = make_formats(renderer);
    const int forced = av_get_pix_fmt(video_format().c_str());
    // av_get_pix_fmt gives AV_PIX_FMT_NONE for a name it does not know; the renderer's pixel
    // format preference is then left alone.
    if (forced != AV_PIX_FMT_NONE) {
        renderer.set_preferred_pixel_format(forced);
        renderer.force_preferred_pixel_format(true);
    }
    renderer.set_out_aspect_ratio(1.0);
    renderer.set_fill_mode(Fill_mode::stretch);
    auto& player = *made->player_;
    player.set_input(made->input_.get());
    player.set_live(true);
    player.set_renderer(&renderer);
    player.set_buffer_value(video_buffer_packet_size());
    std::vector<std::string> priority;
    for (const auto& name : video_decoder_priority()) priority.push_back(name.toStdString());
    player.set_video_decoder_priority(std::move(priority));
    return made;
}

Base_type_player::Base_type_player() = default;

Base_type_player::~Base_type_player() { stop(); }

bool Base_type_player::push(const std::shared_ptr<Base_type_message>& message, int index) {
    if (!format_options_set_) {
        // The configured options go on top of the derived ones, so a configured "pixel_format"
        // replaces the one read from the message.
        const auto hash = add_decoder_options(make_format_options(message, index));
        std::map<std::string, std::string> options;
        for (auto entry = hash.begin(); entry != hash.end(); ++entry)
            options[entry.key().toStdString()] = entry.value().toString().toStdString();
        player_->set_options_for_format(std::move(options));
        // Set whether or not the push below succeeds: later messages do not change the options.
        format_options_set_ = true;
    }
    // Flushing before the push drops the old backlog but keeps the message being added.
    if (flush_pending_) {
        input_->flush();
        flush_pending_ = false;
    }
    return input_->push(message, index);
}

void Base_type_player::set_frame_rate(double rate) {
    log::Entry(log::Severity::Debug)
        .write(format(Text::format("Setting video player framerate to %s."), std::to_string(rate)));
    // With a factor of 2, a rate of 30 reaches the player as 60; the log line above shows the
    // unscaled 30.
    player_->set_frame_rate(video_framerate_factor() * rate);
    flush_pending_ = true;
}

void Base_type_player::play() { player_->play(); }

void Base_type_player::stop() {
    // Closed first, so that a read waiting on an empty queue returns and does not hold up the
    // player's stop. The input refuses pushes from then on. The destructor repeats this sequence
    // after an explicit stop.
    input_->close();
    player_->stop();
    player_->clear_video_renderers();
}

QVariantHash make_format_options(const std::shared_ptr<Base_type_message>& message, int index) {
    if (!message) throw_invalid_pointer();
    QVariantHash options;
    const auto reader = message->read();
    // A frame of 1920 by 1080 gives "1920x1080".
    if (const auto size = container::get_video_size(*reader, index))
        options.insert("video_size", QString("%1x%2").arg(size->width).arg(size->height));
    bool found = false;
    if (const auto codec = container::get_codec_id(*reader, index)) {
        const auto name = lower_name(get_codec_id_bijection(), *codec, found);
        if (found) options.insert("format_whitelist", name);
    }
    if (const auto pixel = container::get_pixel_format(*reader, index)) {
        const auto name = lower_name(get_pixel_format_bijection(), *pixel, found);
        if (found) options.insert("pixel_format", name);
    }
    return options;
}

QVariantHash add_decoder_options(QVariantHash hash) {
    // insert replaces an existing key, so of two configured pairs with the same key the later one
    // wins. The hash is a copy; the caller's own is unchanged.
    for (const auto& pair : video_decoder_options())
        hash.insert(QString::fromStdString(pair.key), QString::fromStdString(pair.value));
    return hash;
}

} // namespace tavin::gui::media
