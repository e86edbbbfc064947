/*
 * Turns property values into storage strings and reads them back. Writing goes through std::visit,
 * which picks the Writer overload for the alternative held; reading goes through a switch on the
 * type index that hands the text to the matching reader. The scalar readers report a refused text
 * by false or an empty optional, and from_storage_string turns that into the exception, while the
 * readers of the compound forms throw by themselves. Numbers are read and written without regard
 * to the locale the application has set.
 */
#include "tavin/cmp/storage_string.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <optional>
#include <stdexcept>
#include <vector>

#include "tavin/cmp/exception.h"
#include "tavin/cmp/property_value_type.h"

namespace tavin::cmp {

namespace {

// Being noreturn, it lets callers dereference an optional right after the check that calls it.
[[noreturn]] void throw_bad_storage_string(const std::string& text, int value_type_index) {
    throw Bad_property_value_storage_string(text, property_value_type_display_name(value_type_index).text);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Sign and magnitude stay apart so that each caller can apply its own range and its own rule for
// negative input.
struct Signed_magnitude {
    bool negative = false;
    std::uint64_t magnitude = 0;
};

// An optional "+" or "-", then one or more decimal digits, the whole text,
// with a magnitude of at most `maximum`.
std::optional<Signed_magnitude> read_sign_and_digits(const std::string& text, std::uint64_t maximum) {
    Signed_magnitude result;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        result.negative = text[i] == '-';
        ++i;
    }
    // An empty text or a lone sign has no digit and is refused.
    if (i == text.size()) return std::nullopt;
    for (; i < text.size(); ++i) {
        if (!is_digit(text[i])) return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(text[i] - '0');
        // Tested before multiplying, so the magnitude can't wrap. With a maximum of 4294967295 and
        // 429496729 read so far, digit 5 passes as (maximum - 5) / 10 is 429496729, but digit 6
        // gives 429496728 and is refused.
        if (result.magnitude > (maximum - digit) / 10) return std::nullopt;
        result.magnitude = result.magnitude * 10 + digit;
    }
    return result;
}

// Unsigned numbers read with a sign: "-" negates modulo 2^bits, so "-1"
// is the largest value. Kept as stored files rely on it.
template <typename Unsigned>
std::optional<Unsigned> read_unsigned(const std::string& text) {
    const auto read = read_sign_and_digits(text, std::numeric_limits<Unsigned>::max());
    if (!read) return std::nullopt;
    const auto value = static_cast<Unsigned>(read->magnitude);
    // The magnitude was limited before negating, so "-5" gives 4294967291 for 32 bits while
    // "-4294967296" is refused.
    return read->negative ? static_cast<Unsigned>(Unsigned{0} - value) : value;
}

// The last character decides the value; before it only zeros and one leading sign may stand. "001"
// and "+1" are true and "-0" is false, while "-1" and "10" are refused. On failure the output may
// already have been overwritten.
bool read_bool(const std::string& text, bool& value) {
    if (text.empty()) return false;
    const char last = text.back();
    if (last != '0' && last != '1') return false;
    value = last == '1';
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        const char c = text[i];
        if (c == '0') continue;
        if (i == 0 && (c == '+' || (c == '-' && !value))) continue;
        return false;
    }
    return true;
}

bool read_int(const std::string& text, std::int32_t& value) {
    // The limit is 2^31, one more than the largest int, so that "-2147483648" can be read; the
    // positive case is narrowed again below.
    const auto read = read_sign_and_digits(text, std::uint64_t{1} << 31);
    if (!read) return false;
    if (read->negative) {
        // Negated in 64 bits, because 2^31 itself does not fit into 32 signed bits.
        value = static_cast<std::int32_t>(-static_cast<std::int64_t>(read->magnitude));
        return true;
    }
    if (read->magnitude > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return false;
    value = static_cast<std::int32_t>(read->magnitude);
    return true;
}

// Whether the text from position `from` begins with the lower-case word,
// in any letter case.
bool has_word_ignoring_case(const std::string& text, std::size_t from, const std::string& word) {
    // Needs from to be at most the text size, or the unsigned subtraction wraps. read_double keeps
    // to this: it passes 1 only after seeing a sign.
    if (text.size() - from < word.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k) {
        char c = text[from + k];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != word[k]) return false;
    }
    return true;
}

bool is_word_ignoring_case(const std::string& text, std::size_t from, const std::string& word) {
    return text.size() - from == word.size() && has_word_ignoring_case(text, from, word);
}

// A decimal number: optional sign, digits with an optional fraction (or a
// fraction alone), optional exponent with at least one digit.
bool is_decimal_number(const std::string& text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < text.size() && is_digit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && is_digit(text[i])) ++i, ++digits;
    }
    // Digits on either side of the point count together, so "5." and ".5" pass and "." does not.
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t exponent_digits = 0;
        while (i < text.size() && is_digit(text[i])) ++i, ++exponent_digits;
        if (exponent_digits == 0) return false;
    }
    return i == text.size();
}

// strtod in the "C" locale, whatever locale the application has set.
double c_strtod(const char* text, char** end) {
    // Created once and kept for the life of the process. Under a locale with a decimal comma,
    // plain strtod would stop at the point in "1.5".
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return strtod_l(text, end, c_locale);
}

bool read_double(const std::string& text, double& value) {
    if (text.empty()) return false;
    std::size_t i = 0;
    bool negative = false;
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        i = 1;
    }
    if (is_word_ignoring_case(text, i, "inf") || is_word_ignoring_case(text, i, "infinity")) {
        value = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        return true;
    }
    if (has_word_ignoring_case(text, i, "nan")) {
        const std::size_t rest = i + 3;
        const bool bare = rest == text.size();
        // The first ")" must also be the last character: "nan(1)" is accepted and "nan(1)2)" is
        // not. The text between the parentheses is ignored.
        const bool parenthesised = !bare && text[rest] == '(' && text.back() == ')' &&
                                   text.find(')', rest) == text.size() - 1;
        if (!bare && !parenthesised) return false;
        value = std::copysign(std::numeric_limits<double>::quiet_NaN(), negative ? -1.0 : 1.0);
        return true;
    }
    const char last = text.back();
    if (last == '+' || last == '-' || last == 'e' || last == 'E') return false;
    // strtod alone would accept more, such as leading blanks and hexadecimal numbers like "0x10";
    // this check keeps them out of the format.
    if (!is_decimal_number(text)) return false;
    // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
    // be mistaken for a new one.
    errno = 0;
    char* end = nullptr;
    const double read = c_strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size()) return false;
    // Overflow fails like a stream read of a double; underflow gives the
    // nearest representable value.
    if (errno == ERANGE && std::isinf(read)) return false;
    value = read;
    return true;
}

std::string write_double(double value) {
    char buffer[64];
    // Seventeen significant digits are enough for every finite double to read back as the same
    // value; 0.1 is written as "0.10000000000000001" and 1.0 as "1". The longest result is well
    // below 64 characters.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 17);
    return std::string(buffer, result.ptr);
}

// Only the outer ends are trimmed. Blanks next to an inner "," stay, so the second number in "1,
// 2,x" is refused.
std::string trim(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && is_space(text[begin])) ++begin;
    while (end > begin && is_space(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// Splits at ",", merging adjacent separators into one: an empty part can
// only come from a separator at the very start or end.
std::vector<std::string> split_merging(const std::string& text) {
    std::vector<std::string> parts(1);
    bool after_separator = false;
    for (const char c : text) {
        if (c == ',') {
            // A new part starts at the first "," of a run: "a,,b" gives "a" and "b", while "a,"
            // gives "a" and an empty part.
            if (!after_separator) parts.emplace_back();
            after_separator = true;
        } else {
            parts.back() += c;
            after_separator = false;
        }
    }
    return parts;
}

// Splits at every ",", keeping empty parts.
std::vector<std::string> split_keeping(const std::string& text) {
    std::vector<std::string> parts(1);
    for (const char c : text) {
        if (c == ',') {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    return parts;
}

Sensor_configuration read_sensor_configuration(const std::string& text) {
    constexpr int type = to_index(Property_value_type::Sensor_configuration);
    const auto parts = split_merging(trim(text));
    // Fewer than three parts: the container's own out-of-range error.
    const std::string& name = parts.at(2);
    Sensor_configuration configuration;
    // The two numbers are read as 64-bit unsigned and keep their low 32
    // bits, as stored files expect.
    const auto first = read_unsigned<std::uint64_t>(parts[0]);
    const auto second = read_unsigned<std::uint64_t>(parts[1]);
    // The error carries the text as it was passed in, before trimming.
    if (!first || !second) throw_bad_storage_string(text, type);
    // This is how negative numbers survive storage: "-1" is read as 2^64 - 1, whose low 32 bits
    // are -1 again as a signed number. "4294967295" gives -1 too.
    configuration.first_number = static_cast<std::int32_t>(static_cast<std::uint32_t>(*first));
    configuration.second_number = static_cast<std::int32_t>(static_cast<std::uint32_t>(*second));
    configuration.name = name;
    for (std::size_t i = 3; i < parts.size(); ++i) {
        // Unlike the first two numbers, these are limited to 32 bits when read, so "4294967296" is
        // refused instead of cut. A trailing "," after the name leaves an empty part, which is
        // refused as well.
        const auto number = read_unsigned<std::uint32_t>(parts[i]);
        if (!number) throw_bad_storage_string(text, type);
        configuration.numbers.push_back(*number);
    }
    return configuration;
}

std::string write_sensor_configuration(const Sensor_configuration& configuration) {
    const auto& separator = storage_string_separator();
    // The name is written unchecked: a name with "," reads back split.
    std::string text = std::to_string(configuration.first_number) + separator +
                       std::to_string(configuration.second_number) + separator + configuration.name;
    for (const auto number : configuration.numbers) text += separator + std::to_string(number);
    return text;
}

Key_value read_key_value(const std::string& text) {
    const auto parts = split_keeping(trim(text));
    // Empty parts count, so "a,,c" is a valid entry with an empty middle part.
    if (parts.size() != 3) throw Bad_property_value();
    return Key_value{parts[0], parts[1], parts[2]};
}

std::string write_key_value(const Key_value& entry) {
    const auto& separator = storage_string_separator();
    for (const auto* part : {&entry.name, &entry.key, &entry.value}) {
        // A part with the separator would read back as more than three parts, so it is refused
        // before anything is written.
        if (part->find(separator) != std::string::npos) throw Bad_property_value();
    }
    return entry.name + separator + entry.key + separator + entry.value;
}

// There is one overload for each value type that from_storage_string reads. A new type needs an
// overload here and a case there, and the two must agree on the text.
struct Writer {
    std::string operator()(bool value) const { return value ? "1" : "0"; }
    std::string operator()(std::int32_t value) const { return std::to_string(value); }
    std::string operator()(std::uint32_t value) const { return std::to_string(value); }
    std::string operator()(double value) const { return write_double(value); }
    std::string operator()(const std::string& value) const { return value; }
    std::string operator()(const File_path& value) const { return value.path().string(); }
    std::string operator()(const Directory_path& value) const { return value.path().string(); }
    std::string operator()(const Sensor_configuration& value) const { return write_sensor_configuration(value); }
    std::string operator()(const Key_value& value) const { return write_key_value(value); }
    std::string operator()(const File_size& value) const { return std::to_string(value.bytes); }
    std::string operator()(const auth::Secret& value) const { return value.text(); }
};

} // namespace

const std::string& storage_string_separator() {
    // The writers use this text, but both split functions compare with a literal ','; the two must
    // change together.
    static const std::string separator = ",";
    return separator;
}

std::string to_storage_string(const Property_value& value) { return std::visit(Writer{}, value); }

Property_value from_storage_string(const std::string& text, int value_type_index) {
    switch (static_cast<Property_value_type>(value_type_index)) {
    case Property_value_type::Bool: {
        bool value = false;
        if (!read_bool(text, value)) throw_bad_storage_string(text, value_type_index);
        return value;
    }
    case Property_value_type::Int: {
        std::int32_t value = 0;
        if (!read_int(text, value)) throw_bad_storage_string(text, value_type_index);
        return value;
    }
    case Property_value_type::Unsigned_int: {
        const auto value = read_unsigned<std::uint32_t>(text);
        if (!value) throw_bad_storage_string(text, value_type_index);
        return *value;
    }
    case Property_value_type::Double: {
        double value = 0;
        if (!read_double(text, value)) throw_bad_storage_string(text, value_type_index);
        return value;
    }
    case Property_value_type::String:
        // Taken as it is, without trimming, so blanks and commas in a string survive.
        return text;
    case Property_value_type::File_path:
        return File_path(std::filesystem::path(text));
    case Property_value_type::Directory_path:
        return Directory_path(std::filesystem::path(text));
    case Property_value_type::Sensor_configuration:
        return read_sensor_configuration(text);
    case Property_value_type::Key_value:
        return read_key_value(text);
    case Property_value_type::File_size: {
        // The sign rule of read_unsigned holds here too: "-1" gives the largest 64-bit size.
        const auto value = read_unsigned<std::uint64_t>(text);
        if (!value) throw_bad_storage_string(text, value_type_index);
        return File_size(*value);
    }
    case Property_value_type::Secret:
        return auth::Secret(text);
    }
    // Reached when the index matches no enumerator, since the switch has no default.
    return false;
}

Property_value from_storage_string(const std::string& text, Property_value_type value_type) {
    return from_storage_string(text, to_index(value_type));
}

} // namespace tavin::cmp
