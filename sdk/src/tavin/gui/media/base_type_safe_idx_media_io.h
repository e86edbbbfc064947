#pragma once
// tavin::gui::media::Base_type_safe_idx_media_io: the media input of a
// video item's player. It reads a bounded queue of payloads taken from
// base-type messages: each pushed message contributes the `Buffer` bytes of
// one of its `Data` entries, chosen by index, and the reader sees these
// buffers, in push order, as one endless byte stream that cannot be sought
// and has no size. Nothing is added around the payloads.
//
// A push copies no payload: it keeps the message and a pointer into it.
// The queue holds at most 10 buffers; a full queue drops its oldest ones
// (8 are left) with a rate-limited warning, so the newest survive. A read
// returns as many whole buffers as fit, and cuts a buffer only when it
// alone is larger than the space offered; a cut buffer is finished by the
// next reads before any other.
//
// Each buffer is one unit of the producer's framing (a video item's
// messages carry one coded frame each): `read_unit` hands them out whole.
//
// Thread-safe: push and flush come from the delivering thread, read from
// the player's demuxing thread, close from the thread that stops the
// player; one mutex guards the state and no lock is held while waiting.
// Destroy the input only after the player has stopped reading it.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "tavin/core/reader_writer_safe.h"
#include "tavin/gui/media/media_io.h"
#include "tavin/log/rate_limiter.h"
#include "tavin/pb/container/v1/BaseType.pb.h"

namespace tavin::gui::media {

using Base_type_message = Reader_writer_safe<tavin::pb::container::v1::BaseType>;

// One queued payload: the bytes of a `Buffer` inside the message it holds.
struct Queued_buffer {
    const std::string* bytes;
    std::shared_ptr<Base_type_message> message;
};

class Base_type_safe_idx_media_io : public Media_io {
public:
    static constexpr std::size_t capacity = 10;

    Base_type_safe_idx_media_io();
    ~Base_type_safe_idx_media_io() override;

    std::string name() const override { return "Base_type_safe_idx_media_io"; }
    // Copies whole buffers while they fit, or continues a cut one; waits
    // while the queue is empty. 0 once closed, for a max_size of 0, or when
    // a flush emptied the queue under the wait.
    std::int64_t read(char* data, std::int64_t max_size) override;
    bool has_units() const override { return true; }
    // Waits while the queue is empty; false once closed.
    bool read_unit(std::string& unit) override;

    // Queues the `Buffer` of the message's `Data` entry at `index` (which
    // the caller guarantees exists); an empty buffer is not queued. False
    // only once closed. Throws Invalid_pointer for a null message.
    bool push(const std::shared_ptr<Base_type_message>& message, int index);
    // Drops the backlog, except a buffer the reader has begun.
    void flush();
    // Ends the stream for good: pushes fail, reads return 0 (a waiting read
    // at once).
    void close();

    // Waits until at most `count` buffers are queued or the input is
    // closed, at most `timeout`; whether it came to that while open. For
    // producers that must not lose buffers (benchmarks, files): at most
    // capacity - 1 leaves room for one more, 0 means all were read.
    bool wait_for_queued_at_most(std::size_t count, std::chrono::milliseconds timeout);
    std::size_t queued() const;

private:
    mutable std::mutex mutex_;  // guards everything below
    std::condition_variable changed_;
    bool closed_ = false;
    std::deque<Queued_buffer> queue_;
    std::uint64_t read_offset_ = 0;  // bytes of the front buffer already read
    log::Rate_limiter drop_limiter_;
};

} // namespace tavin::gui::media
