#pragma once
// tavin::Published: an immutable value that writers replace and
// readers on the message paths take without a lock: taking it is one atomic
// add, giving it back one atomic subtract, and a reader never waits for a
// writer nor a writer for a reader. A replaced value lives until the last
// reader that took it gives it back.
//
// The published value is one atomic word: the block's address in the low 48
// bits and, in the high 16, the number of takes since it was published,
// modulo 2^16. A replacement swaps the word and turns the takes it read
// into the number of readers still holding the old block (takes minus the
// gives-back the block counted itself); that number is exact as long as
// fewer than 2^16 readers hold one block at once.
//
// Readers are thread-safe. Writers must be serialised by the owner, which
// may read `current()` while it holds its writers' lock. A reader's Hold
// touches only the block, so it may outlive the Published it came from.

#include <atomic>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

namespace tavin {

template <typename T>
class Published {
    struct Block;

public:
    // A reader's hold on one published value; empty when none was published.
    class Hold {
    public:
        Hold() noexcept = default;
        Hold(Hold&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
        Hold& operator=(Hold&&) = delete;
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        ~Hold() {
            if (block_ && block_->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) delete block_;
        }

        explicit operator bool() const noexcept { return block_ != nullptr; }
        const T& operator*() const noexcept { return block_->value; }
        const T* operator->() const noexcept { return &block_->value; }

    private:
        friend class Published;
        explicit Hold(Block* block) noexcept : block_(block) {}

        Block* block_ = nullptr;
    };

    Published() = default;
    Published(const Published&) = delete;
    Published& operator=(const Published&) = delete;
    // Readers may still hold the last value: the last of them deletes it.
    ~Published() { delete retire(word_.exchange(0, std::memory_order_acq_rel)); }

    // Whether no value is published, without taking it: a glance that a
    // replacement may overtake at once. Thread-safe.
    bool empty() const noexcept { return (word_.load(std::memory_order_relaxed) & address_mask) == 0; }

    // The published value, held until the Hold is destroyed. Thread-safe.
    Hold take() const noexcept {
        if (empty()) return Hold();
        // A take that finds the value just withdrawn leaves a count on the
        // empty word, which the next replacement ignores.
        return Hold(block_of(word_.fetch_add(one_take, std::memory_order_acquire)));
    }

    // The published value, or null; only while the caller holds the lock
    // that serialises the writers (the value stays published meanwhile).
    const T* current() const noexcept {
        Block* block = block_of(word_.load(std::memory_order_acquire));
        return block ? &block->value : nullptr;
    }

    // The replaced value once no reader holds it; deleting it (and so
    // whatever it releases) is up to the caller, after its writers' lock.
    class Retired {
    public:
        Retired() noexcept = default;
        explicit operator bool() const noexcept { return block_ != nullptr; }

    private:
        friend class Published;
        explicit Retired(Block* block) noexcept : block_(block) {}

        std::unique_ptr<Block> block_;
    };

    // Publishes `value`, or withdraws the value when it is empty. Writers
    // only, serialised. Throws std::bad_alloc (and publishes nothing) when
    // allocation fails or gives an address beyond the 48 bits of the word.
    template <typename... Args>
    [[nodiscard]] Retired publish(Args&&... args) {
        auto block = std::make_unique<Block>(std::forward<Args>(args)...);
        if ((reinterpret_cast<std::uintptr_t>(block.get()) & ~address_mask) != 0) throw std::bad_alloc();
        return Retired(retire(word_.exchange(reinterpret_cast<std::uintptr_t>(block.release()),
                                             std::memory_order_acq_rel)));
    }
    [[nodiscard]] Retired withdraw() noexcept { return Retired(retire(word_.exchange(0, std::memory_order_acq_rel))); }

private:
    static_assert(sizeof(std::uintptr_t) == sizeof(std::uint64_t), "block addresses must fit the word");
    static constexpr int count_shift = 48;
    static constexpr std::uint64_t address_mask = (std::uint64_t{1} << count_shift) - 1;
    static constexpr std::uint64_t one_take = std::uint64_t{1} << count_shift;
    static constexpr std::uint64_t takes_modulus = std::uint64_t{1} << (64 - count_shift);
    // Keeps a published block's count far from zero, whatever the number of
    // gives-back it has counted.
    static constexpr std::int64_t published_bias = std::int64_t{1} << 62;

    struct Block {
        template <typename... Args>
        explicit Block(Args&&... args) : value(std::forward<Args>(args)...) {}

        const T value;
        // While published: published_bias minus the gives-back. Once
        // retired: the readers still holding the block; whoever brings it
        // to zero deletes it.
        std::atomic<std::int64_t> holders{published_bias};
    };

    static Block* block_of(std::uint64_t word) noexcept {
        return reinterpret_cast<Block*>(static_cast<std::uintptr_t>(word & address_mask));
    }

    // Turns the count of a block just taken off the word into the number of
    // readers still holding it; the block when that is none.
    static Block* retire(std::uint64_t word) noexcept {
        Block* block = block_of(word);
        if (!block) return nullptr;
        const std::uint64_t takes = word >> count_shift;
        auto count = block->holders.load(std::memory_order_relaxed);
        std::int64_t holding = 0;
        do {
            const auto given_back = static_cast<std::uint64_t>(published_bias - count);
            holding = static_cast<std::int64_t>((takes - given_back) % takes_modulus);
        } while (!block->holders.compare_exchange_weak(count, holding, std::memory_order_acq_rel,
                                                       std::memory_order_relaxed));
        return holding == 0 ? block : nullptr;
    }

    mutable std::atomic<std::uint64_t> word_{0};
};

} // namespace tavin
