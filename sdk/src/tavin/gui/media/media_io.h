#pragma once
// tavin::gui::media::Media_io: an input the media player reads its
// stream from, in place of a file or a URL. The player reads it through an
// FFmpeg AVIOContext (make_avio_context), on its demuxing thread.
//
// Subclasses override what they support; the defaults describe an input
// that cannot be sought and whose size is unknown.
#include <cstdint>
#include <memory>
#include <string>

struct AVIOContext;

namespace tavin::gui::media {

class Media_io {
public:
    virtual ~Media_io() = default;
    virtual std::string name() const = 0;
    virtual bool is_seekable() const { return false; }
    // Copies at most `max_size` bytes to `data`; the number copied, 0 at the
    // end of the stream. May block until bytes come.
    virtual std::int64_t read(char* data, std::int64_t max_size) = 0;
    // `from` as in fseek (SEEK_SET, SEEK_CUR, SEEK_END); whether it moved.
    virtual bool seek(std::int64_t /*offset*/, int /*from*/) { return false; }
    virtual std::int64_t position() const { return 0; }
    // 0 when unknown.
    virtual std::int64_t size() const { return 0; }
    virtual bool is_variable_size() const { return true; }

    // Whether the producer frames the stream and `read_unit` hands its
    // units out whole, one coded frame each. A live player then decodes
    // each unit as it comes; a demuxer, which finds a frame's end only
    // when the next frame begins, would hold every frame back by one.
    virtual bool has_units() const { return false; }
    // Replaces `unit` with the next whole unit (the rest of one that
    // `read` began), waiting for one; false at the end of the stream.
    virtual bool read_unit(std::string& /*unit*/) { return false; }
};

struct Avio_context_deleter {
    void operator()(AVIOContext* context) const noexcept;
};
using Avio_context_ptr = std::unique_ptr<AVIOContext, Avio_context_deleter>;

// An FFmpeg I/O context that reads the input (borrowed: it must outlive the
// context), seekable only when the input is. Throws std::bad_alloc.
Avio_context_ptr make_avio_context(Media_io& input);

} // namespace tavin::gui::media
