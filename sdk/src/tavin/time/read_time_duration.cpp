#include "tavin/time/read_time_duration.h"

#include <algorithm>
#include <cstdint>
#include <istream>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>

#include <boost/date_time/posix_time/posix_time_io.hpp>

namespace tavin::time {

namespace {

// The largest magnitude in microseconds; the type keeps the values above
// it for infinity and not-a-date-time.
constexpr std::int64_t max_microseconds = std::numeric_limits<std::int64_t>::max() - 2;

enum class Form { valid, other, out_of_range };

struct Parsed {
    Form form = Form::other;
    std::int64_t microseconds = 0;
};

// Reads the leading digits of the field into value; out_of_range when they
// exceed the limit, other when anything else follows or nothing was read.
Form read_field(std::string_view field, std::int64_t limit, std::int64_t& value) {
    value = 0;
    std::size_t used = 0;
    for (; used < field.size() && field[used] >= '0' && field[used] <= '9'; ++used) {
        const int digit = field[used] - '0';
        if (value > (limit - digit) / 10) return Form::out_of_range;
        value = value * 10 + digit;
    }
    return used == 0 || used != field.size() ? Form::other : Form::valid;
}

// The magnitude of "H[:M[:S[.fraction]]]" in microseconds.
Parsed parse_magnitude(std::string_view word) {
    std::int64_t fraction = 0;
    if (const auto dot = word.find('.'); dot != std::string_view::npos) {
        std::string digits(word.substr(dot + 1));
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return {};
        digits.resize(6, '0');
        for (const char c : digits) fraction = fraction * 10 + (c - '0');
        word = word.substr(0, dot);
        // Only seconds have a fraction.
        if (std::count(word.begin(), word.end(), ':') != 2) return {};
    }
    static constexpr std::int64_t unit[] = {3'600'000'000, 60'000'000, 1'000'000};
    std::int64_t total = fraction;
    Form form = Form::valid;
    for (int field = 0; field < 3 && !word.empty(); ++field) {
        const auto colon = word.find(':');
        const auto digits = word.substr(0, colon);
        word = colon == std::string_view::npos ? std::string_view() : word.substr(colon + 1);
        std::int64_t value = 0;
        switch (read_field(digits, max_microseconds / unit[field], value)) {
        case Form::out_of_range: return {Form::out_of_range};
        case Form::other: form = Form::other; break;
        case Form::valid: break;
        }
        if (value * unit[field] > max_microseconds - total) return {Form::out_of_range};
        total += value * unit[field];
        if (colon != std::string_view::npos && word.empty()) form = Form::other;
    }
    if (!word.empty()) form = Form::other;
    return {form, total};
}

} // namespace

void read_time_duration(std::istream& in, boost::posix_time::time_duration& duration) {
    std::string word;
    if (!(in >> word)) return;
    std::string_view text = word;
    const bool negative = text.front() == '-';
    if (negative || text.front() == '+') text.remove_prefix(1);
    const auto parsed = parse_magnitude(text);
    switch (parsed.form) {
    case Form::valid:
        duration = boost::posix_time::microseconds(negative ? -parsed.microseconds : parsed.microseconds);
        return;
    case Form::out_of_range:
        duration = boost::posix_time::time_duration(boost::posix_time::not_a_date_time);
        in.setstate(std::ios::failbit);
        return;
    case Form::other:
        break;
    }
    // Another form, its numbers in range: the library reads what it can,
    // and a word it does not read completely fails.
    std::istringstream rest{std::string(text)};
    rest >> duration;
    if (negative && !rest.fail()) duration = duration.invert_sign();
    if (rest.fail() || rest.peek() != std::char_traits<char>::eof()) in.setstate(std::ios::failbit);
}

} // namespace tavin::time
