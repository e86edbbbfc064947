#pragma once
// tavin::detail::Catching_combiner: the combiner of every signal of the SDK.
// It calls every receiver in turn; a receiver that throws a standard
// exception is skipped silently so that the others still run.

#include <exception>

namespace tavin::detail {

template <typename R>
struct Catching_combiner;

template <>
struct Catching_combiner<void> {
    using result_type = void;

    // Dereferencing a slot-call iterator calls the slot. An exception that
    // does not derive from std::exception is not caught: it leaves the
    // emission and the remaining receivers are not called.
    template <typename Iterator>
    void operator()(Iterator first, Iterator last) const {
        for (; first != last; ++first) {
            try {
                *first;
            } catch (const std::exception&) {
            }
        }
    }
};

} // namespace tavin::detail
