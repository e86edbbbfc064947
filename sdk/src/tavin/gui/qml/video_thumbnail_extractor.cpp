/*
 * Runs one request at a time from extract to finished, with destination_ as both the target and
 * the pending mark: extract sets it, and saveFrame or the error handler clears it.
 */
#include "tavin/gui/qml/video_thumbnail_extractor.h"

#include <exception>

#include "tavin/log/entry.h"

namespace tavin::gui::qml {

Video_thumbnail_extractor::Video_thumbnail_extractor(QObject* parent) : QObject(parent) {
    // Set before the signals are connected, so the default causes no timestampChanged.
    extractor_.set_position(1000);
    connect(&extractor_, &gui::media::Video_frame_extractor::position_changed, this,
            &Video_thumbnail_extractor::timestampChanged);
    connect(&extractor_, &gui::media::Video_frame_extractor::frame_extracted, this,
            &Video_thumbnail_extractor::saveFrame);
    // A failed extraction ends the request too, or every later one would
    // be refused.
    connect(&extractor_, &gui::media::Video_frame_extractor::error, this, [this] {
        destination_.clear();
        Q_EMIT finished(false);
    });
}

Video_thumbnail_extractor::~Video_thumbnail_extractor() = default;

bool Video_thumbnail_extractor::extract(const QUrl& source, const QUrl& destination) {
    if (!destination_.isEmpty()) return false;
    // Set before the extraction starts, since saveFrame reads it whenever the frame arrives.
    destination_ = destination;
    extractor_.set_source(QUrl::fromPercentEncoding(source.toEncoded()));
    extractor_.extract();
    return true;
}

void Video_thumbnail_extractor::saveFrame(const gui::media::Video_frame& frame) {
    bool saved = false;
    try {
        // A destination that is not a local file gives an empty path, so save returns false.
        saved = gui::media::to_image(frame).save(destination_.toLocalFile());
    } catch (const std::exception& error) {
        log::write_exception(log::Entry(log::Severity::Warning), error);
    }
    // Cleared before the signal, so that a handler of finished can call extract again at once.
    destination_.clear();
    Q_EMIT finished(saved);
}

} // namespace tavin::gui::qml
