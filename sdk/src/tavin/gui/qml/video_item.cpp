/*
 * Shows the frames of one source by feeding them to a player made for this item. select_format
 * stores the chosen format and its frame rate; push_message hands frames to the player and starts
 * it, and push_payload wraps raw bytes in a message and takes the same path. Format, rate and
 * frame state are guarded by frame_mutex_, since they are set by the delivering thread and read
 * elsewhere. Status codes and the implicit size are applied on the item's own thread, directly or
 * through posted_.
 */
#include "tavin/gui/qml/video_item.h"

#include <exception>
#include <utility>

#include <QMetaObject>
#include <QThread>

#include "tavin/core/exception.h"
#include "tavin/gui/media/media_player.h"
#include "tavin/gui/qml/tavin_video_source.h"
#include "tavin/log/entry.h"
#include "tavin/msg/container/v1/message_builder.h"
#include "tavin/msg/container/v1/time_stamp.h"
#include "tavin/tsf/data_description_tree.h"

namespace tavin::gui::qml {

namespace {

namespace container = msg::container::v1;
using boost::property_tree::ptree;

// Five seconds, given to each of the three limiters. One limiter per kind of warning keeps a burst
// of one kind from holding back another.
const auto warning_interval = boost::posix_time::microseconds(5'000'000);

struct Status_entry {
    int code;
    const char* text;
    const char* log_line;  // Error; null: none
};

// Pairs each status code with the text shown in QML and an optional log line. A %s in a log line
// receives the query; the line for no_fbo_context has none, so set_status_code writes it
// unformatted. A code without a row here is ignored by set_status_code.
constexpr Status_entry status_table[] = {
    {Video_item::no_fbo_context, "Cannot get fbo context", "Cannot get fbo context."},
    {Video_item::cannot_connect, "Cannot connect", "Cannot register source for '%s'."},
    {Video_item::register_failed, "Register failed", "Error registering source for '%s'."},
    {Video_item::awaiting_first_image, "Registered and awaiting first image.", nullptr},
    {Video_item::format_not_supported, "Video format not supported", "Video format for '%s' is not supported."},
    {Video_item::connected_code, "Connected", nullptr},
    {Video_item::unregistered, "Unregistered", nullptr},
};

const Status_entry* find_status(int code) {
    for (const auto& entry : status_table)
        if (entry.code == code) return &entry;
    return nullptr;
}

const ptree& first_format(const ptree& tree) {
    // get_child throws when the tree has no such node.
    // Tavin_video_source::on_transformation_selected catches that and has the format reported as
    // unsupported.
    return tree.get_child(ptree::path_type(tsf::format_path(0, 0), '.'));
}

// The set holding "b" and "a" gives "a,b", in the order of the set, and an empty set gives an
// empty string.
std::string joined(const std::set<std::string>& streams) {
    std::string text;
    for (const auto& stream : streams) {
        if (!text.empty()) text += ',';
        text += stream;
    }
    return text;
}

} // namespace

Video_item::Video_item(QQuickItem* parent)
    : Video_renderer_item(parent), order_warning_limiter_(warning_interval), push_warning_limiter_(warning_interval),
      payload_warning_limiter_(warning_interval) {
    // Failing to make a player does not fail the construction: the item lives on with a null
    // player_, which the other methods check before use, and its first status tells which case it
    // is.
    try {
        player_ = gui::media::Base_type_player::make(*this);
        gui::media::set_player_logging(player_logging_);
    } catch (const std::exception& error) {
        log::write_exception(log::Entry(log::Severity::Debug), error);
        player_.reset();
    }
    set_status_code(player_ ? unregistered : no_fbo_context);
}

Video_item::~Video_item() {
    // A source still attached would call into a deleted item.
    if (const auto source = source_.lock()) source->detach();
    std::lock_guard lock(frame_mutex_);
    // Joins the player's threads: nothing reads the input or draws into
    // this item afterwards.
    if (player_) player_->stop();
}

void Video_item::set_query(const QString& query) {
    if (query == query_) return;
    query_ = query;
    Q_EMIT query_changed();
}

void Video_item::set_status(const QString& status) {
    if (status == status_) return;
    status_ = status;
    Q_EMIT status_changed(status_);
}

void Video_item::set_status_code(int code) {
    // An unknown code ends here, before anything is logged or posted. The log line is written on
    // the calling thread, and only the change of status moves to the item's thread.
    const Status_entry* entry = find_status(code);
    if (entry == nullptr) return;
    if (entry->log_line != nullptr) {
        const Text line = code == no_fbo_context ? Text(entry->log_line)
                                                 : format(Text::format(entry->log_line), query_.toStdString());
        log::Entry(log::Severity::Error).write(line);
    }
    if (QThread::currentThread() == thread()) {
        apply_status(code);
        return;
    }
    // QML reads the status on the item's thread.
    posted_.post([this, code] { apply_status(code); });
}

void Video_item::apply_status(int code) {
    const Status_entry* entry = find_status(code);
    // The entry is not null here, because set_status_code passes on only codes it has found in the
    // table.
    status_ = QString::fromUtf8(entry->text);
    // status_ is already updated when connected() is emitted, so its handlers read the new text.
    // Unlike set_status, this emits even if the text is unchanged.
    if (code == connected_code) Q_EMIT connected();
    Q_EMIT status_changed(status_);
}

ptree Video_item::describe_input() const {
    ptree tree;
    tsf::put_transport({1, 2}, tree);
    const auto formats = player_ ? player_->formats() : nullptr;
    // Without a player or formats the result is an entirely empty tree; the transport put in above
    // is dropped with the local one.
    if (!formats || formats->empty()) return {};
    for (std::size_t i = 0; i < formats->size(); ++i) {
        // Format i of the player's list goes to format_path(0, i), so the tree keeps the order of
        // the list.
        const auto& format = (*formats)[i];
        ptree node;
        tsf::put_video_description(std::nullopt, format.media_type_id, format.codec_id, format.pixel_format_id,
                                   std::nullopt, std::nullopt, node);
        tree.put_child(ptree::path_type(tsf::format_path(0, i), '.'), node);
    }
    return tree;
}

std::optional<double> Video_item::frame_rate() const {
    std::lock_guard lock(frame_mutex_);
    return frame_rate_;
}

void Video_item::select_format(const lyr::Resource_query& query, const ptree& tree) {
    // An empty tree changes only the status; the format and frame rate selected earlier stay in
    // place.
    if (tree.empty()) {
        set_status_code(format_not_supported);
        return;
    }
    const ptree& chosen = first_format(tree);
    auto width = tsf::get_width(chosen);
    auto height = tsf::get_height(chosen);
    // If either value is missing both are replaced, so a lone width of 1280 gives 1920 by 1080,
    // not 1280 by 1080. The fallback serves only the implicit size: push_payload reads the stored
    // tree and drops the frame if a dimension is missing.
    if (!width || !height) {
        width = 1920;
        height = 1080;
    }
    const auto rate = tsf::get_framerate(chosen);
    {
        std::lock_guard lock(frame_mutex_);
        selected_format_ = tree;
        // Assigned even when the format names no rate. That clears the previous rate and makes
        // push_message estimate one from the frames.
        frame_rate_ = rate;
        if (rate && player_) player_->set_frame_rate(*rate);
    }
    // Width and height are captured by value, because a posted call can run after this method has
    // returned.
    auto size = [this, w = *width, h = *height] {
        setImplicitHeight(h);
        setImplicitWidth(w);
    };
    if (QThread::currentThread() == thread())
        size();
    else
        posted_.post(std::move(size));

    const auto& selected = query.selected_entry();
    const std::string streams = joined(selected.streams);
    log::Entry(log::Severity::Info)
        .write(format(Text::format("Sink '%s' and streams [%s] selected for '%s'"), selected.sink, streams,
                      query.name()));
    if (selected.playback)
        log::Entry(log::Severity::Info)
            .write(format(Text::format("Sink '%s' and streams [%s] selected for '%s' playback mode"),
                          selected.playback->sink, streams, query.name()));
    log::Entry(log::Severity::Debug)
        .write(format(Text::format("Video format selected for '%s': %s"), query.name(), tsf::to_json_text(tree)));
    set_status_code(connected_code);
}

void Video_item::push_message(const std::shared_ptr<Message>& message, int index) {
    if (!message) return;
    std::optional<std::uint64_t> stamp;
    {
        const auto reader = message->read();
        stamp = container::find_time_stamp(reader->coordinates(), pb::container::v1::coordinates::Time::UtcEpoch);
    }
    std::lock_guard lock(frame_mutex_);
    if (stamp) {
        // A late frame is reported but still pushed, and its stamp becomes the new reference.
        // Stamps 100, 90, 95 raise one warning, at 90, since 95 is then compared with 90; equal
        // stamps raise none.
        if (last_frame_time_ && *stamp < *last_frame_time_) {
            log::Entry entry(log::Severity::Warning);
            order_warning_limiter_.apply(entry);
            entry.write(Text("Video frames out of order."));
        }
        last_frame_time_ = stamp;
    }
    if (!player_) return;
    // The estimator is fed only while no rate is known. Once its result is valid it is stored and
    // given to the player, and later frames skip this block until select_format clears the rate.
    if (!frame_rate_) {
        frame_rate_estimator_.update(message, index);
        if (frame_rate_estimator_.is_valid()) {
            frame_rate_ = frame_rate_estimator_.frame_rate();
            player_->set_frame_rate(*frame_rate_);
        }
    }
    const bool pushed = player_->push(message, index);
    if (!pushed) {
        log::Entry entry(log::Severity::Warning);
        push_warning_limiter_.apply(entry);
        entry.write(Text("Failed to push frame to frame buffer."));
        return;
    }
    // Reached only after a successful push, so the player starts with a frame in its buffer; if
    // the first push fails, a later one starts it.
    if (!playing_) {
        player_->play();
        playing_ = true;
    }
}

void Video_item::push_payload(std::string payload) {
    std::optional<std::int32_t> width, height, pixel, codec;
    std::optional<double> rate;
    {
        // push_message locks frame_mutex_ itself, so the values needed are copied out and the lock
        // is released before the message is built and pushed.
        std::lock_guard lock(frame_mutex_);
        if (const auto format = selected_format_.get_child_optional(ptree::path_type(tsf::format_path(0, 0), '.'))) {
            width = tsf::get_width(*format);
            height = tsf::get_height(*format);
            pixel = tsf::get_pixel_format(*format);
            codec = tsf::get_codec(*format);
        }
        rate = frame_rate_;
    }
    if (!width || !height || !pixel || !codec) {
        // Without them the player cannot tell what the bytes are.
        std::lock_guard lock(frame_mutex_);
        log::Entry entry(log::Severity::Warning);
        payload_warning_limiter_.apply(entry);
        entry.write(Text("Raw frame dropped: the selected format lacks codec, pixel format, width or height."));
        return;
    }
    const auto w = cast_to<std::uint32_t>(*width);
    const auto h = cast_to<std::uint32_t>(*height);
    container::Message_builder builder("0");
    builder.set_source_id("Video_item");
    auto data = builder.add_data(std::move(payload));
    data.set_media_data_id(*codec, *pixel, w, h);
    auto metadata = data.metadata();
    metadata.video_codec()
        .set_codec_id(static_cast<container::Media_codec_id>(*codec))
        .set_width(w)
        .set_height(h)
        .set_pixel_format(static_cast<container::Pixel_format>(*pixel));
    // Without a known rate the metadata carries none, and push_message goes on estimating.
    if (rate) metadata.set_frame_rate(*rate);
    auto message = builder.take_message();
    if (!message) return;
    // Index 0 is the single data entry added above. Going through push_message gives raw frames
    // the same order check, rate estimate and playback start as received messages.
    push_message(std::make_shared<Message>(std::move(message)), 0);
}

} // namespace tavin::gui::qml
