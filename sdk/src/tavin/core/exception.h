#pragma once
// tavin::Exception, the root of every error the SDK throws, and the
// exception classes of the runtime foundation.
//
// what() reads the namespace text of the throwing code, a colon, a blank
// and the message ("tavin: Cast to failed."), at most 999 characters.
// Other namespaces derive their own classes the same way, each with its
// own namespace text.

#include <exception>
#include <limits>
#include <string>
#include <type_traits>

#include "tavin/core/text.h"

namespace tavin {

class Exception : public std::exception {
public:
    Exception(std::string namespace_name, Text message);
    ~Exception() override = default;
    const char* what() const noexcept override { return formatted_.c_str(); }

    const std::string& namespace_name() const noexcept { return namespace_name_; }
    const Text& message() const noexcept { return message_; }

private:
    std::string namespace_name_;
    Text message_;
    std::string formatted_;
};

class Bad_cast : public Exception {
public:
    explicit Bad_cast(Text message) : Exception("tavin", std::move(message)) {}
};

class Bad_cast_to : public Bad_cast {
public:
    Bad_cast_to() : Bad_cast(Text::format("Cast to failed.")) {}
};

class Bad_down_cast : public Bad_cast {
public:
    Bad_down_cast() : Bad_cast(Text::format("Downcast failed.")) {}
};

class Enum_info_exception : public Exception {
public:
    explicit Enum_info_exception(Text message) : Exception("tavin", std::move(message)) {}
};

class Bad_enum_storage_string : public Enum_info_exception {
public:
    explicit Bad_enum_storage_string(const std::string& storage_string)
        : Enum_info_exception(format(Text::format("Unable to convert '%s' to enum value."), storage_string)) {}
};

class Invalid_pointer : public Exception {
public:
    Invalid_pointer() : Exception("tavin", Text::format("Pointer is null.")) {}
};

class Bijection_exception : public Exception {
public:
    explicit Bijection_exception(Text message) : Exception("tavin", std::move(message)) {}
};

class First_already_present : public Bijection_exception {
public:
    First_already_present() : Bijection_exception(Text::format("First already present.")) {}
};

class Second_already_present : public Bijection_exception {
public:
    Second_already_present() : Bijection_exception(Text::format("Second already present.")) {}
};

// Thrown by interval checks with one of three messages: "Infimum is greater
// than supremum.", "Infimum is no minimum.", "Supremum is no maximum.".
class Interval_exception : public Exception {
public:
    explicit Interval_exception(Text message) : Exception("tavin", std::move(message)) {}
};

class Invalid_key_string : public Exception {
public:
    explicit Invalid_key_string(const std::string& key)
        : Exception("tavin", format(Text::format("Invalid key string: '%s'."), key)) {}
};

class Invalid_value_string : public Exception {
public:
    explicit Invalid_value_string(const std::string& value)
        : Exception("tavin", format(Text::format("Invalid value string: '%s'."), value)) {}
};

class Invalid_key_value_string : public Exception {
public:
    explicit Invalid_key_value_string(const std::string& text)
        : Exception("tavin", format(Text::format("Invalid key value string: '%s'."), text)) {}
};

namespace util {

class Validation_exception : public Exception {
public:
    explicit Validation_exception(Text message) : Exception("tavin::util", std::move(message)) {}
};

class Filesystem_exception : public Exception {
public:
    explicit Filesystem_exception(Text message) : Exception("tavin::util", std::move(message)) {}
};

} // namespace util

// Throws Invalid_pointer. Every null check of the SDK goes through here.
[[noreturn]] void throw_invalid_pointer();

// Throws Invalid_pointer when the pointer (raw or smart) is null; returns it.
template <typename Pointer>
Pointer&& check_pointer(Pointer&& pointer) {
    if (!pointer) throw_invalid_pointer();
    return std::forward<Pointer>(pointer);
}

// Integer narrowing with a range test: the value converted when the target
// type holds it, else Bad_cast_to.
template <typename To, typename From>
To cast_to(From value) {
    static_assert(std::is_integral_v<To> && std::is_integral_v<From>);
    if constexpr (std::is_signed_v<From> == std::is_signed_v<To>) {
        if (value < static_cast<From>(std::numeric_limits<To>::min()) && sizeof(From) > sizeof(To))
            throw Bad_cast_to();
        if (value > static_cast<From>(std::numeric_limits<To>::max()) && sizeof(From) > sizeof(To))
            throw Bad_cast_to();
    } else if constexpr (std::is_signed_v<From>) {
        if (value < 0) throw Bad_cast_to();
        if (static_cast<std::make_unsigned_t<From>>(value) > std::numeric_limits<To>::max())
            throw Bad_cast_to();
    } else {
        if (value > static_cast<std::make_unsigned_t<To>>(std::numeric_limits<To>::max()))
            throw Bad_cast_to();
    }
    return static_cast<To>(value);
}

} // namespace tavin
