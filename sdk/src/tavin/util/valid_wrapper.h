#pragma once
// util::Valid_wrapper: an option value that must satisfy a rule beyond its
// type. Its input operator reads the value and applies the validator at
// once, so a value that breaks the rule fails while the program options are
// parsed, with the validator's own message:
//
//   po::options_description group("Scheduler");
//   using Positive = util::Valid_wrapper<boost::posix_time::time_duration,
//                                        util::Positive_time_duration_validator>;
//   group.add_options()("timeout", boost::program_options::value<Positive>()->default_value(...), "...");
//
// A validator type V offers `bool is_valid(const T&) const` and a static
// `const Text& message()`, or, where the message names the value,
// `bool validate(const T&, Text& message) const`; it may offer a static
// `read(std::istream&, T&)` that reads the value in place of T's input
// operator.

#include <istream>
#include <ostream>
#include <utility>

#include "tavin/core/exception.h"
#include "tavin/core/text.h"

namespace tavin::util {

template <typename T, typename V>
struct Valid_wrapper {
    T value{};
    V validator{};

    Valid_wrapper() = default;
    Valid_wrapper(T value) : value(std::move(value)) {}
};

// Reads the value (with V::read where V has it, else with T's input
// operator); then, whether or not that read
// succeeded, throws Validation_exception with V's message when the value
// breaks the rule.
template <typename T, typename V>
std::istream& operator>>(std::istream& in, Valid_wrapper<T, V>& wrapper) {
    if constexpr (requires { V::read(in, wrapper.value); })
        V::read(in, wrapper.value);
    else
        in >> wrapper.value;
    if constexpr (requires(Text& message) { wrapper.validator.validate(wrapper.value, message); }) {
        Text message;
        if (!wrapper.validator.validate(wrapper.value, message)) throw Validation_exception(std::move(message));
    } else if (!wrapper.validator.is_valid(wrapper.value)) {
        throw Validation_exception(V::message());
    }
    return in;
}

// Writes the value with T's output operator.
template <typename T, typename V>
std::ostream& operator<<(std::ostream& out, const Valid_wrapper<T, V>& wrapper) {
    return out << wrapper.value;
}

} // namespace tavin::util
