#pragma once
// tavin::Retain_ptr: a shared owner of a reference-counted C object (a
// GObject, a GstCaps) whose counting rules come from a policy:
//
//   struct Policy {
//       static void retain(T* p) noexcept;   // take one reference (may sink)
//       static void release(T* p) noexcept;  // drop one reference
//   };
//
// `Retain_ptr(p)` takes a reference of its own through the policy, so the
// caller keeps the one it had; `Retain_ptr::adopt(p)` takes over the
// caller's reference instead. Copies take one more reference, moves none.
//
// Not thread-safe as an object (as std::shared_ptr); the counted object's
// own counting is.

#include <cstddef>
#include <utility>

namespace tavin {

template <typename T, typename Policy>
class Retain_ptr {
public:
    using element_type = T;

    constexpr Retain_ptr() noexcept = default;
    constexpr Retain_ptr(std::nullptr_t) noexcept {}
    explicit Retain_ptr(T* pointer) noexcept : pointer_(pointer) {
        if (pointer_ != nullptr) Policy::retain(pointer_);
    }
    // Takes over the caller's reference.
    static Retain_ptr adopt(T* pointer) noexcept {
        Retain_ptr result;
        result.pointer_ = pointer;
        return result;
    }

    Retain_ptr(const Retain_ptr& other) noexcept : Retain_ptr(other.pointer_) {}
    Retain_ptr(Retain_ptr&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
    Retain_ptr& operator=(const Retain_ptr& other) noexcept {
        Retain_ptr(other).swap(*this);
        return *this;
    }
    Retain_ptr& operator=(Retain_ptr&& other) noexcept {
        Retain_ptr(std::move(other)).swap(*this);
        return *this;
    }
    ~Retain_ptr() { reset(); }

    void reset() noexcept {
        if (T* old = std::exchange(pointer_, nullptr)) Policy::release(old);
    }
    // Gives the reference to the caller.
    [[nodiscard]] T* release() noexcept { return std::exchange(pointer_, nullptr); }
    void swap(Retain_ptr& other) noexcept { std::swap(pointer_, other.pointer_); }

    T* get() const noexcept { return pointer_; }
    T* operator->() const noexcept { return pointer_; }
    T& operator*() const noexcept { return *pointer_; }
    explicit operator bool() const noexcept { return pointer_ != nullptr; }

    friend bool operator==(const Retain_ptr& a, const Retain_ptr& b) noexcept { return a.pointer_ == b.pointer_; }
    friend bool operator==(const Retain_ptr& a, std::nullptr_t) noexcept { return a.pointer_ == nullptr; }

private:
    T* pointer_ = nullptr;
};

} // namespace tavin
