/*
 * Links a frame extractor to the renderer item: set_file starts an extraction, and the extractor's
 * signal brings the frame to displayFrame, which hands it to the renderer as it is or scaled.
 */
#include "tavin/gui/qml/video_thumbnail.h"

#include <exception>

extern "C" {
#include <libavutil/pixfmt.h>
}

#include "tavin/log/entry.h"

namespace tavin::gui::qml {

Video_thumbnail::Video_thumbnail(QQuickItem* parent) : Video_renderer_item(parent) {
    connect(&extractor_, &gui::media::Video_frame_extractor::position_changed, this,
            &Video_thumbnail::timestampChanged);
    connect(&extractor_, &gui::media::Video_frame_extractor::frame_extracted, this,
            &Video_thumbnail::displayFrame);
}

Video_thumbnail::~Video_thumbnail() = default;

void Video_thumbnail::set_file(const QUrl& file) {
    // Setting the same file again neither signals nor extracts.
    if (file == file_) return;
    file_ = file;
    Q_EMIT fileChanged();
    extractor_.set_source(QUrl::fromPercentEncoding(file.toEncoded()));
    ++extractions_;
    extractor_.extract();
}

void Video_thumbnail::displayFrame(const gui::media::Video_frame& frame) {
    if (opengl() || is_supported(frame.pixel_format())) {
        receive(frame);
        Q_EMIT frameShown();
        return;
    }
    const QSize size = boundingRect().size().toSize();
    // The size is rounded to whole pixels, so an item 0.4 wide counts as empty; the frame is then
    // dropped without frameShown.
    if (size.isEmpty()) return;
    try {
        receive(gui::media::scale_frame(frame, AV_PIX_FMT_BGRA, size.width(), size.height()));
        Q_EMIT frameShown();
    } catch (const std::exception& error) {
        log::write_exception(log::Entry(log::Severity::Warning), error);
    }
}

} // namespace tavin::gui::qml
