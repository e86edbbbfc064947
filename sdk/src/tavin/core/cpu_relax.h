#pragma once
// tavin::cpu_relax: the pause of a busy-wait loop. Tells the CPU the thread
// spins, so it yields pipeline resources to a sibling hyper-thread and does
// not pay a memory-order flush when the awaited value changes.

namespace tavin {

inline void cpu_relax() noexcept {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

} // namespace tavin
