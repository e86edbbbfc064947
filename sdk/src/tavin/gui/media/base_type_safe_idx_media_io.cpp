/*
 * Bounded queue that hands message buffers from a pushing thread to a reading one, either as a
 * byte stream (read) or one buffer at a time (read_unit). One mutex guards the state, and one
 * condition variable signals new data, freed room and closing. read_offset_ counts the bytes
 * already taken from the front entry; while it is not 0, that entry must stay in place.
 */
#include "tavin/gui/media/base_type_safe_idx_media_io.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "tavin/core/text.h"
#include "tavin/log/entry.h"

namespace tavin::gui::media {

Base_type_safe_idx_media_io::Base_type_safe_idx_media_io() : drop_limiter_(boost::posix_time::seconds(30)) {}

Base_type_safe_idx_media_io::~Base_type_safe_idx_media_io() {
    // Waits for a push, flush or read still inside.
    std::lock_guard lock(mutex_);
}

// False means closed. A frame dropped for lack of room, or an empty one, still returns true.
bool Base_type_safe_idx_media_io::push(const std::shared_ptr<Base_type_message>& message, int index) {
    if (!message) throw_invalid_pointer();
    // Filled under the lock but written after its release, so that logging does not hold up the
    // reader.
    std::optional<log::Entry> warning;
    std::string streams;
    {
        std::lock_guard lock(mutex_);
        if (closed_) return false;
        const auto reader = message->read();
        const auto& data = reader->data(index);
        if (queue_.size() >= capacity) {
            warning.emplace(log::Severity::Warning);
            drop_limiter_.apply(*warning);
            for (const auto& stream : data.streamindices()) streams += stream;
            // With a capacity of 4 and 4 queued, two old entries go and the new one makes 3. If
            // the front is partly read nothing is evicted, and the new message is the one dropped.
            if (read_offset_ == 0)
                while (queue_.size() >= capacity - 1) queue_.pop_front();
        }
        // An empty buffer could make read return 0, the same result as after close, so none is
        // queued.
        if (queue_.size() < capacity && !data.buffer().empty()) {
            // The entry points at the bytes inside the message instead of copying them, and
            // carries the message to keep them alive.
            queue_.push_back({&data.buffer(), message});
            changed_.notify_all();
        }
    }
    if (warning) warning->write(format(Text::format("Dropping frames of stream(s) %s."), streams));
    return true;
}

void Base_type_safe_idx_media_io::flush() {
    std::lock_guard lock(mutex_);
    if (queue_.empty()) return;
    // A partly read front stays, so the reader still gets the rest of a buffer it has begun.
    if (read_offset_ != 0)
        queue_.erase(queue_.begin() + 1, queue_.end());
    else
        queue_.clear();
    changed_.notify_all();
}

void Base_type_safe_idx_media_io::close() {
    std::lock_guard lock(mutex_);
    // Closing is final, and reads return nothing afterwards even if entries are still queued.
    closed_ = true;
    changed_.notify_all();
}

std::int64_t Base_type_safe_idx_media_io::read(char* data, std::int64_t max_size) {
    if (max_size <= 0) return 0;
    const auto size = static_cast<std::uint64_t>(max_size);
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return closed_ || !queue_.empty(); });
    if (closed_) return 0;
    std::uint64_t total = 0;
    // Finishes a split buffer without adding the next one. A 10-byte buffer read 4 bytes at a time
    // gives 4, 4 and 2, and is then removed.
    if (read_offset_ != 0) {
        const std::string& front = *queue_.front().bytes;
        const std::uint64_t rest = front.size() - read_offset_;
        total = std::min(rest, size);
        std::memcpy(data, front.data() + read_offset_, total);
        read_offset_ += total;
        if (read_offset_ == front.size()) {
            read_offset_ = 0;
            queue_.pop_front();
        }
    } else {
        while (!queue_.empty()) {
            const std::string& front = *queue_.front().bytes;
            // Only whole buffers are combined: with 3 and 5 bytes queued and room for 6, the call
            // returns 3. A buffer is split only when it is first and too large by itself.
            if (total + front.size() <= size) {
                std::memcpy(data + total, front.data(), front.size());
                total += front.size();
                queue_.pop_front();
            } else {
                if (total == 0) {
                    std::memcpy(data, front.data(), size);
                    read_offset_ = size;
                    total = size;
                }
                break;
            }
        }
    }
    changed_.notify_all();  // room for a producer that waits
    return static_cast<std::int64_t>(total);
}

bool Base_type_safe_idx_media_io::read_unit(std::string& unit) {
    unit.clear();
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return closed_ || !queue_.empty(); });
    if (closed_) return false;
    const std::string& front = *queue_.front().bytes;
    // After a partial read this gives the remaining bytes, not the whole buffer.
    unit.assign(front, read_offset_, std::string::npos);
    read_offset_ = 0;
    queue_.pop_front();
    changed_.notify_all();  // room for a producer that waits
    return true;
}

bool Base_type_safe_idx_media_io::wait_for_queued_at_most(std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // False on a timeout and also once closed, even if the queue is short enough.
    return changed_.wait_for(lock, timeout, [&] { return closed_ || queue_.size() <= count; }) && !closed_;
}

std::size_t Base_type_safe_idx_media_io::queued() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

} // namespace tavin::gui::media
