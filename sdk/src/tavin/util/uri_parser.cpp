#include "tavin/util/uri_parser.h"

#include <array>
#include <istream>
#include <ostream>
#include <string_view>
#include <utility>

#include "tavin/core/exception.h"

namespace tavin::util {
namespace {

using size_type = std::string::size_type;
constexpr size_type npos = std::string::npos;

struct Escape_code {
    char character;
    std::string_view code;
};

// The four characters with a meaning inside a query and their codes; codes
// compare byte for byte, so only upper-case "3D" is accepted.
constexpr std::array<Escape_code, 4> escape_codes{{{'#', "23"}, {'%', "25"}, {'&', "26"}, {'=', "3D"}}};

// The character of the code starting at `position`, or nothing (also when
// fewer than two characters remain).
std::optional<char> decode_at(std::string_view text, size_type position) {
    const std::string_view code = text.substr(position, 2);
    for (const auto& entry : escape_codes)
        if (entry.code == code) return entry.character;
    return std::nullopt;
}

bool is_general_delimiter(char c) { return c == ':' || c == '/' || c == '?' || c == '#'; }

// End of the longest run of characters outside ":/?#" from `position`.
size_type run_end(std::string_view text, size_type position) {
    while (position < text.size() && !is_general_delimiter(text[position])) ++position;
    return position;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

struct Parts {
    std::string scheme, authority, host, port, path, query, fragment;
};

// The sub-matches of the URI expression, found the way a backtracking
// matcher finds its first whole match: every optional group is taken when
// it can be, every repetition is as long as it can be. The tail (path,
// query, fragment) matches whatever precedes it, so no earlier choice has
// to be undone.
std::optional<Parts> match(std::string_view text) {
    Parts parts;
    size_type position = 0;

    // (([^:/?#]+):)?
    const size_type scheme_end = run_end(text, 0);
    if (scheme_end > 0 && scheme_end < text.size() && text[scheme_end] == ':') {
        parts.scheme = text.substr(0, scheme_end);
        position = scheme_end + 1;
    }

    // (//(user-information@)?host(:port)?)?
    if (text.substr(position, 2) == "//") {
        position += 2;
        const size_type authority_start = position;
        // (([^:/?#]*)\:?([^:/?#]*))@ : the user name runs as far as it can;
        // with a colon after it the password ends at the last "@" of the run
        // after the colon, else the user name ends at the last "@" of its run.
        const size_type name_end = run_end(text, position);
        size_type at = npos;
        if (name_end < text.size() && text[name_end] == ':') {
            const size_type password_end = run_end(text, name_end + 1);
            const size_type last_at = text.substr(name_end + 1, password_end - name_end - 1).rfind('@');
            if (last_at != npos) at = name_end + 1 + last_at;
        }
        if (at == npos) {
            const size_type last_at = text.substr(position, name_end - position).rfind('@');
            if (last_at != npos) at = position + last_at;
        }
        if (at != npos) position = at + 1;

        // ([^:/?#]*)
        const size_type host_end = run_end(text, position);
        parts.host = text.substr(position, host_end - position);
        position = host_end;

        // (\:(\d+))?
        if (position + 1 < text.size() && text[position] == ':' && is_digit(text[position + 1])) {
            size_type port_end = position + 1;
            while (port_end < text.size() && is_digit(text[port_end])) ++port_end;
            parts.port = text.substr(position + 1, port_end - position - 1);
            position = port_end;
        }
        parts.authority = text.substr(authority_start, position - authority_start);
    }

    // ([^?#]*)
    size_type path_end = text.find_first_of("?#", position);
    if (path_end == npos) path_end = text.size();
    parts.path = text.substr(position, path_end - position);
    position = path_end;

    // (\?([^#]*))?
    if (position < text.size() && text[position] == '?') {
        size_type query_end = text.find('#', position + 1);
        if (query_end == npos) query_end = text.size();
        parts.query = text.substr(position + 1, query_end - position - 1);
        position = query_end;
    }

    // (#(.*))? : "." takes no line terminator.
    if (position < text.size()) {
        const std::string_view fragment = text.substr(position + 1);
        if (fragment.find_first_of("\n\r") != std::string_view::npos) return std::nullopt;
        parts.fragment = fragment;
    }
    return parts;
}

[[noreturn]] void throw_invalid_query(const std::string& query) {
    throw Validation_exception(format(Text::format("Invalid uri-query '%s'."), query));
}

std::map<std::string, std::string> split_query(const std::string& query) {
    std::map<std::string, std::string> result;
    if (query.empty()) return result;

    bool in_value = false;
    size_type key_start = 0;
    size_type value_start = 0;
    size_type position = 0;
    std::string key;
    for (;;) {
        const size_type found = query.find_first_of(in_value ? "%&" : "%=", position);
        if (found == npos) {
            if (in_value && !key.empty()) {
                result.emplace(key, query.substr(value_start));
                return result;
            }
            throw_invalid_query(query);
        }
        const char delimiter = query[found];
        if (delimiter == '%') {
            if (!decode_at(query, found + 1)) throw_invalid_query(query);
            position = found + 3;
        } else if (delimiter == '=') {
            key = query.substr(key_start, found - key_start);
            value_start = found + 1;
            in_value = true;
            position = found + 1;
        } else {
            if (key.empty()) throw_invalid_query(query);
            result.emplace(key, query.substr(value_start, found - value_start));
            key_start = found + 1;
            in_value = false;
            position = found + 1;
        }
    }
}

} // namespace

Uri_parser::Uri_parser(std::string text) { assign(std::move(text)); }

void Uri_parser::assign(std::string text) {
    Parts parts = match(text).value_or(Parts{});
    auto query_map = split_query(parts.query);
    // Nothing has changed until here, so a throw above leaves *this as it was.
    text_ = std::move(text);
    scheme_ = std::move(parts.scheme);
    authority_ = std::move(parts.authority);
    host_ = std::move(parts.host);
    port_ = std::move(parts.port);
    path_ = std::move(parts.path);
    query_ = std::move(parts.query);
    fragment_ = std::move(parts.fragment);
    query_map_ = std::move(query_map);
}

std::optional<std::string> Uri_parser::query_value(const std::string& key) const {
    const auto found = query_map_.find(escape_uri_component(key));
    if (found == query_map_.end()) return std::nullopt;
    return unescape_uri_component(found->second);
}

std::istream& operator>>(std::istream& in, Uri_parser& uri) {
    std::string word;
    if (in >> word) uri.assign(std::move(word));
    return in;
}

std::ostream& operator<<(std::ostream& out, const Uri_parser& uri) { return out << uri.text(); }

std::string escape_uri_component(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        bool escaped = false;
        for (const auto& entry : escape_codes) {
            if (entry.character == c) {
                result += '%';
                result += entry.code;
                escaped = true;
                break;
            }
        }
        if (!escaped) result += c;
    }
    return result;
}

std::string unescape_uri_component(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    for (size_type i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            result += text[i];
            continue;
        }
        const auto decoded = decode_at(text, i + 1);
        if (!decoded) throw Validation_exception(format(Text::format("Invalid escaped string '%s'."), text));
        result += *decoded;
        i += 2;
    }
    return result;
}

std::string make_uri(const std::string& scheme, const std::string& host, const std::string& port) {
    return scheme + "://" + host + ":" + port;
}

std::string make_uri(const std::string& scheme, const std::string& host, std::uint32_t port) {
    return make_uri(scheme, host, std::to_string(port));
}

} // namespace tavin::util
