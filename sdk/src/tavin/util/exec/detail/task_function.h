#pragma once
// tavin::util::exec::detail::Task_function: the callable of an executor
// task. Do not include directly; use "tavin/util/exec/executor.h".
//
// A move-only `void()` callable that keeps callables of up to 64 bytes
// (a bus delivery: the message and the receiver's signal) in place, so a
// task costs no allocation; larger ones go to the heap. Calling an empty
// one throws std::bad_function_call.

#include <cstddef>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

namespace tavin::util::exec::detail {

class Task_function {
public:
    static constexpr std::size_t inline_size = 64;

    // Whether a callable of type F is kept in place (without an allocation).
    template <typename F>
    static constexpr bool stores_inline = sizeof(F) <= inline_size && alignof(F) <= alignof(std::max_align_t) &&
                                          std::is_nothrow_move_constructible_v<F>;

    Task_function() noexcept = default;

    template <typename F, typename Callable = std::decay_t<F>,
              typename = std::enable_if_t<!std::is_same_v<Callable, Task_function> && std::is_invocable_v<Callable&>>>
    Task_function(F&& function) {  // NOLINT: converts like std::function
        if constexpr (stores_inline<Callable>) {
            ::new (static_cast<void*>(storage_)) Callable(std::forward<F>(function));
            operations_ = &inline_operations<Callable>;
        } else {
            ::new (static_cast<void*>(storage_)) Callable*(new Callable(std::forward<F>(function)));
            operations_ = &heap_operations<Callable>;
        }
    }

    Task_function(Task_function&& other) noexcept { take(other); }
    Task_function& operator=(Task_function&& other) noexcept {
        if (this != &other) {
            reset();
            take(other);
        }
        return *this;
    }
    Task_function(const Task_function&) = delete;
    Task_function& operator=(const Task_function&) = delete;
    ~Task_function() { reset(); }

    void operator()() {
        if (!operations_) throw std::bad_function_call();
        operations_->invoke(storage_);
    }

    explicit operator bool() const noexcept { return operations_ != nullptr; }

    // Destroys the callable (and what it holds) now.
    void reset() noexcept {
        if (operations_) std::exchange(operations_, nullptr)->destroy(storage_);
    }

private:
    struct Operations {
        void (*invoke)(void* storage);
        // Move-constructs into `to` and destroys the source.
        void (*relocate)(void* from, void* to) noexcept;
        void (*destroy)(void* storage) noexcept;
    };

    template <typename Callable>
    static constexpr Operations inline_operations{
        [](void* s) { (*static_cast<Callable*>(s))(); },
        [](void* from, void* to) noexcept {
            ::new (to) Callable(std::move(*static_cast<Callable*>(from)));
            static_cast<Callable*>(from)->~Callable();
        },
        [](void* s) noexcept { static_cast<Callable*>(s)->~Callable(); }};

    template <typename Callable>
    static constexpr Operations heap_operations{
        [](void* s) { (**static_cast<Callable**>(s))(); },
        [](void* from, void* to) noexcept { ::new (to) Callable*(*static_cast<Callable**>(from)); },
        [](void* s) noexcept { delete *static_cast<Callable**>(s); }};

    void take(Task_function& other) noexcept {
        if (other.operations_) {
            other.operations_->relocate(other.storage_, storage_);
            operations_ = std::exchange(other.operations_, nullptr);
        }
    }

    alignas(std::max_align_t) unsigned char storage_[inline_size];
    const Operations* operations_ = nullptr;
};

} // namespace tavin::util::exec::detail
