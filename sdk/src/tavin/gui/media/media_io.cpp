/*
 * Adapts a Media_io to FFmpeg's I/O callbacks. The context carries the input as its opaque
 * pointer, and read_packet and seek cast it back and translate results into FFmpeg's conventions.
 * The deleter releases the buffer together with the context.
 */
#include "tavin/gui/media/media_io.h"

#include <cstdio>
#include <limits>
#include <new>

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

namespace tavin::gui::media {

namespace {

constexpr int buffer_size = 64 * 1024;

int read_packet(void* opaque, std::uint8_t* buffer, int size) {
    const auto read = static_cast<Media_io*>(opaque)->read(reinterpret_cast<char*>(buffer), size);
    // FFmpeg takes the end of the stream as an error code, not as 0.
    return read > 0 ? static_cast<int>(read) : AVERROR_EOF;
}

std::int64_t seek(void* opaque, std::int64_t offset, int whence) {
    auto& input = *static_cast<Media_io*>(opaque);
    // AVSEEK_SIZE asks for the stream's size and must not move the position; an unknown size (0)
    // is reported as unsupported.
    if (whence == AVSEEK_SIZE) {
        const auto size = input.size();
        return size > 0 ? size : AVERROR(ENOSYS);
    }
    // AVSEEK_FORCE is only a hint bit; without it `whence` is the plain fseek origin that Media_io
    // expects.
    if (!input.seek(offset, whence & ~AVSEEK_FORCE)) return AVERROR(EIO);
    return input.position();
}

} // namespace

void Avio_context_deleter::operator()(AVIOContext* context) const noexcept {
    if (context == nullptr) return;
    // avio_context_free leaves the buffer alone, so it has to go first, while the context still
    // points to it.
    av_freep(&context->buffer);  // FFmpeg may have replaced the buffer it was given
    avio_context_free(&context);
}

Avio_context_ptr make_avio_context(Media_io& input) {
    auto* buffer = static_cast<unsigned char*>(av_malloc(buffer_size));
    if (buffer == nullptr) throw std::bad_alloc();
    AVIOContext* context = avio_alloc_context(buffer, buffer_size, 0, &input, &read_packet, nullptr,
                                              input.is_seekable() ? &seek : nullptr);
    // No context took the buffer over, so it is still ours to free.
    if (context == nullptr) {
        av_free(buffer);
        throw std::bad_alloc();
    }
    context->seekable = input.is_seekable() ? AVIO_SEEKABLE_NORMAL : 0;
    return Avio_context_ptr(context);
}

} // namespace tavin::gui::media
