#pragma once
// tavin::util::Recycling_allocator: an allocator that keeps the last block
// freed on a thread and hands it to the next allocation of the same size on
// that thread, so an object made and dropped once per message (e.g. through
// std::allocate_shared) costs no trip to the heap.
//
//   auto data = std::allocate_shared<const Data>(util::Recycling_allocator<Data>(), ...);
//
// Only freed blocks are reused: a block still owned is never handed out, so
// nothing its owner sees ever changes. A block may be freed on any thread;
// it joins that thread's cache (one block per size), or the heap when the
// cache is full. No shared state, no locks: each thread has its own cache,
// given back to the heap when the thread ends.
//
// Thread-safe. Stateless: all instances are equal. Allocations of more than
// one object go to the heap. The cache is initial-exec thread-local storage:
// instantiate it in the SDK library or an executable, not in a plug-in
// loaded late.

#include <cstddef>
#include <new>
#include <utility>

namespace tavin::util {
namespace detail {

// Gives a block back to the heap, telling it the size where the compiler
// can (clang leaves sized deallocation off unless asked).
inline void release(void* block, [[maybe_unused]] std::size_t size) noexcept {
#if defined(__cpp_sized_deallocation)
    ::operator delete(block, size);
#else
    ::operator delete(block);
#endif
}

// One cached block per thread for blocks of `Size` bytes.
template <std::size_t Size>
class Block_cache {
public:
    // The cached block, or null.
    static void* take() noexcept { return std::exchange(slot.block, nullptr); }

    // Keeps `block` if the cache is empty and its thread still runs.
    static bool give(void* block) noexcept {
        Slot& s = slot;
        if (s.block) return false;
        if (s.state != State::open) {
            if (s.state == State::closed) return false;
            open();
        }
        s.block = block;
        return true;
    }

private:
    enum class State : unsigned char { unused, open, closed };
    // Trivial, so the hot path reads it without an initialisation guard.
    struct Slot {
        void* block = nullptr;
        State state = State::unused;
    };
    // Frees the cached block when its thread ends, and closes the cache:
    // a block freed later on that thread (by a thread-local destroyed after
    // this one) goes straight back to the heap.
    struct Reaper {
        ~Reaper() {
            slot.state = State::closed;
            release(std::exchange(slot.block, nullptr), Size);
        }
    };

    // Registers the thread's reaper, once per thread.
    static void open() noexcept {
        static thread_local Reaper reaper;
        (void)reaper;
        slot.state = State::open;
    }

    [[gnu::tls_model("initial-exec")]] static inline thread_local Slot slot{};
};

} // namespace detail

template <typename T>
class Recycling_allocator {
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "over-aligned types are not supported");

public:
    using value_type = T;

    Recycling_allocator() noexcept = default;
    template <typename U>
    Recycling_allocator(const Recycling_allocator<U>&) noexcept {}

    // Throws std::bad_alloc as operator new does.
    T* allocate(std::size_t n) {
        if (n == 1)
            if (void* block = Cache::take()) return static_cast<T*>(block);
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }

    void deallocate(T* p, std::size_t n) noexcept {
        if (n == 1 && Cache::give(p)) return;
        detail::release(p, n * sizeof(T));
    }

    template <typename U>
    friend bool operator==(const Recycling_allocator&, const Recycling_allocator<U>&) noexcept {
        return true;
    }

private:
    using Cache = detail::Block_cache<sizeof(T)>;
};

} // namespace tavin::util
