#pragma once
// Hand-overs the thread checker cannot see: Qt is not built for it, so the
// order its event queue and its scene graph's synchronisation make between
// two threads is invisible, and what one thread wrote before Qt handed an
// object over reads as a race on the other. The sending side marks the
// hand-over on an address with `handing_over`, the receiving side with
// `handed_over` on the same address before it reads anything handed; both
// do nothing outside ThreadSanitizer builds.
//
// A functor Qt calls on another thread (a direct connection to a signal
// emitted there) is built, and later freed, on the connecting thread and
// handed over under Qt's locks: what it captures goes in a `Handed_over`,
// whose copies mark the hand-over on themselves and whose `use` marks both
// sides of every call.
//
// Where no such address is at hand on both sides (Qt Quick's
// synchronisation step: the render thread reads the items while the GUI
// thread waits inside Qt, and the GUI thread may change or delete them at
// any point after), a `Handshake_scope` on the reading side keeps the
// checker from recording what the scope reads and writes.
#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

#include <utility>

#if defined(__SANITIZE_THREAD__)
extern "C" {
void AnnotateIgnoreReadsBegin(const char* file, int line);
void AnnotateIgnoreReadsEnd(const char* file, int line);
void AnnotateIgnoreWritesBegin(const char* file, int line);
void AnnotateIgnoreWritesEnd(const char* file, int line);
}
#endif

namespace tavin::gui::util {

inline void handing_over([[maybe_unused]] const void* address) noexcept {
#if defined(__SANITIZE_THREAD__)
    __tsan_release(const_cast<void*>(address));
#endif
}

inline void handed_over([[maybe_unused]] const void* address) noexcept {
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(const_cast<void*>(address));
#endif
}

template <class T>
class Handed_over {
public:
    explicit Handed_over(T value) : value_(std::move(value)) { handing_over(this); }
    Handed_over(const Handed_over& other) : value_(other.taken()) { handing_over(this); }
    Handed_over(Handed_over&& other) noexcept : value_(std::move(other.taken())) { handing_over(this); }
    Handed_over& operator=(const Handed_over&) = delete;
    Handed_over& operator=(Handed_over&&) = delete;
    ~Handed_over() { handed_over(this); }

    // Calls f with the value, on whichever thread the functor runs.
    template <class F>
    void use(F&& f) const
    {
        handed_over(this);
        f(value_);
        handing_over(this);
    }

private:
    T& taken() const
    {
        handed_over(this);
        return value_;
    }

    mutable T value_;
};

class Handshake_scope {
public:
    Handshake_scope() noexcept
    {
#if defined(__SANITIZE_THREAD__)
        AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
        AnnotateIgnoreWritesBegin(__FILE__, __LINE__);
#endif
    }
    ~Handshake_scope()
    {
#if defined(__SANITIZE_THREAD__)
        AnnotateIgnoreWritesEnd(__FILE__, __LINE__);
        AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
#endif
    }
    Handshake_scope(const Handshake_scope&) = delete;
    Handshake_scope& operator=(const Handshake_scope&) = delete;
};

} // namespace tavin::gui::util
