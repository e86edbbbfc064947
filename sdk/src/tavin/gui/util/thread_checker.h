#pragma once
// Hand-overs the thread checker cannot see: Qt is not built for it, so the
// order its event queue and its scene graph's synchronisation make between
// two threads is invisible, and what one thread wrote before Qt handed an
// object over reads as a race on the other. The sending side marks the
// hand-over on an address with `handing_over`, the receiving side with
// `handed_over` on the same address before it reads anything handed; both
// do nothing outside ThreadSanitizer builds.
#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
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

} // namespace tavin::gui::util
