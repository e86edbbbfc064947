/*
 * Lends byte storages of one size and counts the loans under one mutex. A storage leaves through
 * take and returns through give_back, called directly after a failed grab or by end_loan once
 * GStreamer frees the buffer that wrap made.
 */
#include "tavin/gui/qml/frame_pool.h"

#include <atomic>

#include <gst/gst.h>

namespace tavin::gui::qml {

namespace {

// Lives on the heap from wrap to end_loan, which takes it back from a bare pointer.
struct Loan {
    std::shared_ptr<Frame_pool> pool;
    std::unique_ptr<Frame_pool::Storage> storage;
    // GStreamer frees the buffer on another thread, synchronised by its own
    // (uninstrumented) locks: this pair shows the hand-over to the thread
    // checker too.
    std::atomic<bool> lent{false};
};

void end_loan(gpointer data) {
    std::unique_ptr<Loan> loan(static_cast<Loan*>(data));
    (void)loan->lent.load(std::memory_order_acquire);
    loan->pool->give_back(std::move(loan->storage));
}

} // namespace

std::shared_ptr<Frame_pool> Frame_pool::create(std::size_t frame_bytes, std::size_t capacity) {
    // wrap calls shared_from_this, which needs a shared owner, so the constructor is private and
    // pools start here.
    return std::shared_ptr<Frame_pool>(new Frame_pool(frame_bytes, capacity));
}

Frame_pool::Frame_pool(std::size_t frame_bytes, std::size_t capacity) : frame_bytes_(frame_bytes), capacity_(capacity) {}

std::unique_ptr<Frame_pool::Storage> Frame_pool::take() {
    std::unique_ptr<Storage> storage;
    {
        std::lock_guard lock(mutex_);
        if (lent_ == capacity_) return nullptr;
        // Counted before any allocation, so callers cannot overshoot together: with capacity 3 and
        // 2 lent, the second of two callers gets null.
        ++lent_;
        if (!free_.empty()) {
            storage = std::move(free_.back());
            free_.pop_back();
        }
    }
    // Sized outside the lock: the first frames allocate.
    if (!storage) storage = std::make_unique<Storage>(frame_bytes_);
    return storage;
}

void Frame_pool::give_back(std::unique_ptr<Storage> storage) {
    std::lock_guard lock(mutex_);
    // Exactly one call must answer each successful take; an extra one at zero would wrap the
    // unsigned count.
    --lent_;
    if (storage) free_.push_back(std::move(storage));
}

GstBuffer* Frame_pool::wrap(std::unique_ptr<Storage> storage) {
    auto* loan = new Loan{shared_from_this(), std::move(storage)};
    // The bytes stay at this address when the owning pointer moves, so the buffer can refer to
    // them until end_loan runs.
    std::uint8_t* data = loan->storage->data();
    loan->lent.store(true, std::memory_order_release);
    return gst_buffer_new_wrapped_full(GST_MEMORY_FLAG_READONLY, data, frame_bytes_, 0, frame_bytes_, loan, end_loan);
}

std::size_t Frame_pool::lent() const {
    std::lock_guard lock(mutex_);
    return lent_;
}

} // namespace tavin::gui::qml
