#pragma once
// tavin::gui::qml::Frame_pool: a few frame storages of one size that the
// recorder's GstBuffers borrow. A grabbed frame is read straight into a
// storage and stays untouched until the pipeline frees the buffer wrapping
// it, which gives the storage back. When every storage is lent the grab
// finds none and drops that frame: memory stays bounded while the encoder
// falls behind.
//
// take and give_back may be called from any thread; a lent storage keeps
// its pool alive.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

typedef struct _GstBuffer GstBuffer;

namespace tavin::gui::qml {

class Frame_pool : public std::enable_shared_from_this<Frame_pool> {
public:
    using Storage = std::vector<std::uint8_t>;

    static std::shared_ptr<Frame_pool> create(std::size_t frame_bytes, std::size_t capacity);

    // A free storage of frame_bytes bytes, or null when all are lent.
    std::unique_ptr<Storage> take();
    // Returns a storage taken and not wrapped (a grab that failed).
    void give_back(std::unique_ptr<Storage> storage);
    // A read-only buffer over the storage; freeing it gives the storage back.
    GstBuffer* wrap(std::unique_ptr<Storage> storage);

    std::size_t frame_bytes() const noexcept { return frame_bytes_; }
    std::size_t capacity() const noexcept { return capacity_; }
    // Storages taken and not yet given back.
    std::size_t lent() const;

private:
    Frame_pool(std::size_t frame_bytes, std::size_t capacity);

    const std::size_t frame_bytes_;
    const std::size_t capacity_;
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<Storage>> free_;  // under mutex_
    std::size_t lent_ = 0;                        // under mutex_
};

} // namespace tavin::gui::qml
