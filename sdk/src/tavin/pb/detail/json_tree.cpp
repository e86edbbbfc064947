/*
 * Turns JSON text into the flat node array of the tree, in one forward pass of recursive descent.
 * The parser and a caller building by hand go through the same methods: a container is opened, its
 * members are appended behind it, and closing it fills in the count and the end index. The parser
 * works on a single cursor that moves forward only, and a false result passes straight up through
 * the recursion without undoing anything. After a failed parse the tree can therefore hold some
 * nodes, including containers that were never closed, and must be cleared before it is filled
 * another way.
 */
#include "tavin/pb/detail/json_tree.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <system_error>

namespace tavin::pb::detail {

// Reads the first byte before it compares any length, so `p` must be before `end`. The lead byte
// gives the length and the top bits of the code point; each continuation byte then adds six bits.
// Lead bytes 0xc0 and 0xc1 could only start overlong forms, and those above 0xf4 only code points
// past the limit, so they are refused at once.
std::size_t utf8_sequence_length(const char* p, const char* end) noexcept {
    const auto byte = [p](std::size_t i) { return static_cast<unsigned char>(p[i]); };
    const unsigned char first = byte(0);
    if (first < 0x80) return 1;
    std::size_t length;
    std::uint32_t value;
    if (first >= 0xc2 && first <= 0xdf) {
        length = 2;
        value = first & 0x1fu;
    } else if (first >= 0xe0 && first <= 0xef) {
        length = 3;
        value = first & 0x0fu;
    } else if (first >= 0xf0 && first <= 0xf4) {
        length = 4;
        value = first & 0x07u;
    } else {
        return 0;
    }
    if (static_cast<std::size_t>(end - p) < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xc0) != 0x80) return 0;
        value = value << 6 | (byte(i) & 0x3fu);
    }
    // The smallest code point that needs each length, indexed by that length. The bytes e0 80 80
    // decode to 0, which is below 0x800, and are refused as overlong.
    static constexpr std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < least[length] || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) return 0;
    return length;
}

// Gives back an index and not a reference, because adding the members can reallocate the array.
// Until `close` runs, the node's end stays 0, so it cannot be stepped over yet.
std::size_t Json_tree::open(Json_kind kind) {
    Json_node& node = nodes_.emplace_back();
    node.kind = kind;
    return nodes_.size() - 1;
}

// Must run after the last descendant was added and before the next sibling is, since the current
// size becomes the container's end. For [1,2] opened at index 0 the elements take 1 and 2, and the
// end is 3.
void Json_tree::close(std::size_t index, std::size_t count) {
    nodes_[index].count = count;
    nodes_[index].end = nodes_.size();
}

void Json_tree::add_string(std::string_view text) {
    Json_node& node = nodes_.emplace_back();
    node.kind = Json_kind::string;
    // Stores a view only, so the characters must stay in place for as long as the node is read.
    node.text = text;
    node.end = nodes_.size();
}

void Json_tree::add_integer(std::int64_t value) {
    Json_node& node = nodes_.emplace_back();
    node.kind = Json_kind::integer;
    node.integer = value;
    node.end = nodes_.size();
}

void Json_tree::add_real(double value) {
    Json_node& node = nodes_.emplace_back();
    node.kind = Json_kind::real;
    node.real = value;
    node.end = nodes_.size();
}

void Json_tree::add(Json_kind literal) {
    Json_node& node = nodes_.emplace_back();
    node.kind = literal;
    node.end = nodes_.size();
}

// Both go together, since string nodes may refer to the decoded copies.
void Json_tree::clear() {
    nodes_.clear();
    decoded_.clear();
}

// Recursive descent over the text. Every method returns false for a text
// that it leaves to the JSON library.
class Json_parser {
public:
    Json_parser(std::string_view text, Json_tree& tree) : p_(text.data()), end_(text.data() + text.size()), tree_(tree) {}

    // Text left after the closing bracket makes the result false, so "{} x" is refused although
    // its object was read.
    bool document() {
        skip_space();
        if (p_ == end_ || (*p_ != '{' && *p_ != '[')) return false;
        if (!value(0)) return false;
        skip_space();
        return p_ == end_;
    }

private:
    // Bounds the recursion, and with it the use of the call stack. The outermost container has
    // depth 1, so 512 nested arrays are read and one more is refused.
    static constexpr int max_depth = 512;

    void skip_space() noexcept {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }

    bool take(char c) noexcept {
        skip_space();
        if (p_ == end_ || *p_ != c) return false;
        ++p_;
        return true;
    }

    bool value(int depth) {
        skip_space();
        if (p_ == end_) return false;
        switch (*p_) {
        case '{': return object(depth + 1);
        case '[': return array(depth + 1);
        case '"': return string();
        case 't': return literal("true", Json_kind::true_value);
        case 'f': return literal("false", Json_kind::false_value);
        case 'n': return literal("null", Json_kind::null);
        default: return number();
        }
    }

    bool object(int depth) {
        if (depth > max_depth) return false;
        ++p_;
        const std::size_t index = tree_.open(Json_kind::object);
        // One key stack serves all nesting levels. The keys of this object start here, and inner
        // objects push above them and cut the stack back before they return.
        const std::size_t keys_base = keys_.size();
        std::size_t count = 0;
        skip_space();
        if (p_ != end_ && *p_ == '}') {
            ++p_;
        } else {
            for (;;) {
                skip_space();
                if (p_ == end_ || *p_ != '"' || !string()) return false;
                // The key has to be taken before the value is read, while its node is still the
                // last one. The view stays valid when the nodes move, as it refers to the input or
                // to a decoded copy.
                keys_.push_back(tree_.nodes_.back().text);
                if (!take(':') || !value(depth)) return false;
                ++count;
                // After a comma the loop demands another key, so {"a":1,} is refused.
                if (take(',')) continue;
                if (!take('}')) return false;
                break;
            }
        }
        const bool unique = unique_keys(keys_base);
        keys_.resize(keys_base);
        tree_.close(index, count);
        return unique;
    }

    // Whether the keys of the object just read differ from each other.
    bool unique_keys(std::size_t base) {
        const auto first = keys_.begin() + static_cast<std::ptrdiff_t>(base);
        const auto count = static_cast<std::size_t>(keys_.end() - first);
        // Up to 16 keys are compared pairwise, at most 120 comparisons and no allocation. Larger
        // objects get a sorted copy, where equal keys end up side by side, which avoids quadratic
        // time.
        if (count <= 16) {
            for (auto i = first; i != keys_.end(); ++i)
                if (std::find(i + 1, keys_.end(), *i) != keys_.end()) return false;
            return true;
        }
        std::vector<std::string_view> sorted(first, keys_.end());
        std::sort(sorted.begin(), sorted.end());
        return std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
    }

    bool array(int depth) {
        if (depth > max_depth) return false;
        ++p_;
        const std::size_t index = tree_.open(Json_kind::array);
        std::size_t count = 0;
        skip_space();
        if (p_ != end_ && *p_ == ']') {
            ++p_;
        } else {
            for (;;) {
                // An empty array was handled above, so a closing bracket here follows a comma; it
                // falls through to `number`, which refuses it.
                if (!value(depth)) return false;
                ++count;
                if (take(',')) continue;
                if (!take(']')) return false;
                break;
            }
        }
        tree_.close(index, count);
        return true;
    }

    bool literal(std::string_view word, Json_kind kind) {
        // The remaining length is tested first, so the comparison never reads past the end of the
        // text.
        if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
        p_ += word.size();
        // A letter right after it makes another word, which the library refuses.
        if (p_ != end_ && ((*p_ >= 'a' && *p_ <= 'z') || (*p_ >= 'A' && *p_ <= 'Z'))) return false;
        tree_.add(kind);
        return true;
    }

    static bool digit(char c) noexcept { return c >= '0' && c <= '9'; }

    // Checks the JSON grammar itself and leaves only the conversion to from_chars, which would
    // also take forms such as "01". A point or an exponent makes the number real, whatever its
    // value: 1.0 and 1e2 are real, 100 is an integer.
    bool number() {
        const char* begin = p_;
        if (p_ != end_ && *p_ == '-') ++p_;
        if (p_ == end_ || !digit(*p_)) return false;
        if (*p_ == '0') {
            ++p_;
            if (p_ != end_ && digit(*p_)) return false;
        } else {
            while (p_ != end_ && digit(*p_)) ++p_;
        }
        bool real = false;
        if (p_ != end_ && *p_ == '.') {
            real = true;
            ++p_;
            if (p_ == end_ || !digit(*p_)) return false;
            while (p_ != end_ && digit(*p_)) ++p_;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            real = true;
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (p_ == end_ || !digit(*p_)) return false;
            while (p_ != end_ && digit(*p_)) ++p_;
        }
        if (real) {
            double value = 0;
            const auto [ptr, ec] = std::from_chars(begin, p_, value);
            // Out-of-range numbers end here, such as 1e999; in the integer branch below,
            // 9223372036854775808 does, being one above the largest signed 64-bit value.
            if (ec != std::errc() || ptr != p_) return false;
            tree_.add_real(value);
        } else {
            std::int64_t value = 0;
            const auto [ptr, ec] = std::from_chars(begin, p_, value);
            if (ec != std::errc() || ptr != p_) return false;
            tree_.add_integer(value);
        }
        return true;
    }

    // The offset of the first byte in [p, end) that a string cannot take
    // as it is: a quote, a backslash, a control character or a byte of a
    // multi-byte sequence; eight bytes at a time.
    static const char* plain_run_end(const char* p, const char* end) noexcept {
        constexpr std::uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
        // Nonzero exactly when some byte of `v` is zero. A borrow can also flag bytes above a zero
        // one, so the result tells that there is a match but not reliably where.
        const auto has_zero_byte = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
        for (; end - p >= 8; p += 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            // The XOR turns a byte equal to the quote or backslash into zero. Subtracting 0x20
            // sets the high bit of a control character: 0x0a becomes 0xea. The last term catches
            // bytes from 0x80 up.
            const std::uint64_t special = has_zero_byte(word ^ (ones * '"')) | has_zero_byte(word ^ (ones * '\\')) |
                                          ((word - ones * 0x20) & ~word & highs) | (word & highs);
            if (special != 0) break;
        }
        // Finds the exact byte within the word that stopped the loop above, and also covers a tail
        // shorter than eight bytes.
        while (p != end && static_cast<unsigned char>(*p) >= 0x20 && static_cast<unsigned char>(*p) < 0x80 &&
               *p != '"' && *p != '\\')
            ++p;
        return p;
    }

    // Expects the cursor on the opening quote and leaves it behind the closing one. Without an
    // escape, the node is a slice of the input.
    bool string() {
        const char* begin = ++p_;
        for (;;) {
            p_ = plain_run_end(p_, end_);
            if (p_ == end_) return false;
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                tree_.add_string(std::string_view(begin, static_cast<std::size_t>(p_ - begin)));
                ++p_;
                return true;
            }
            if (c == '\\') return escaped_string(begin);
            if (c < 0x20) return false;
            const std::size_t length = utf8_sequence_length(p_, end_);
            if (length == 0) return false;
            p_ += length;
        }
    }

    // Continues a string at its first escape, decoding it into a copy.
    bool escaped_string(const char* begin) {
        // Takes over what was scanned before the first backslash; the cursor still stands on that
        // backslash.
        std::string text(begin, p_);
        for (;;) {
            const char* run = p_;
            p_ = plain_run_end(p_, end_);
            text.append(run, p_);
            if (p_ == end_) return false;
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                ++p_;
                // The string moves into the tree before the view is made, as a view of the local
                // one would dangle. Adding to the end of a deque leaves earlier strings where they
                // are, so older views hold.
                tree_.decoded_.push_back(std::move(text));
                tree_.add_string(tree_.decoded_.back());
                return true;
            }
            if (c < 0x20) return false;
            if (c >= 0x80) {
                const std::size_t length = utf8_sequence_length(p_, end_);
                if (length == 0) return false;
                text.append(p_, length);
                p_ += length;
                continue;
            }
            // A backslash.
            if (++p_ == end_) return false;
            switch (*p_++) {
            case '"': text += '"'; break;
            case '\\': text += '\\'; break;
            case '/': text += '/'; break;
            case 'b': text += '\b'; break;
            case 'f': text += '\f'; break;
            case 'n': text += '\n'; break;
            case 'r': text += '\r'; break;
            case 't': text += '\t'; break;
            case 'u':
                if (!unicode_escape(text)) return false;
                break;
            default: return false;
            }
        }
    }

    // Reads both letter cases and moves the cursor past the digits. On failure the cursor and
    // `value` are left partway, which is harmless because the parse is given up.
    bool hex4(std::uint32_t& value) noexcept {
        if (end_ - p_ < 4) return false;
        value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = *p_++;
            value <<= 4;
            if (c >= '0' && c <= '9')
                value |= static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                value |= static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                value |= static_cast<std::uint32_t>(c - 'A' + 10);
            else
                return false;
        }
        return true;
    }

    // After "\u": four hex digits, a surrogate pair as two escapes; the
    // code point appended as UTF-8. A zero or a lone surrogate is refused.
    bool unicode_escape(std::string& text) {
        std::uint32_t code = 0;
        if (!hex4(code) || code == 0 || (code >= 0xdc00 && code <= 0xdfff)) return false;
        if (code >= 0xd800 && code <= 0xdbff) {
            std::uint32_t low = 0;
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
            p_ += 2;
            if (!hex4(low) || low < 0xdc00 || low > 0xdfff) return false;
            code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
        }
        if (code < 0x80) {
            text += static_cast<char>(code);
        } else if (code < 0x800) {
            text += static_cast<char>(0xc0 | code >> 6);
            text += static_cast<char>(0x80 | (code & 0x3f));
        } else if (code < 0x10000) {
            // Three bytes carry 4, 6 and 6 bits: 0x20ac becomes e2 82 ac.
            text += static_cast<char>(0xe0 | code >> 12);
            text += static_cast<char>(0x80 | (code >> 6 & 0x3f));
            text += static_cast<char>(0x80 | (code & 0x3f));
        } else {
            text += static_cast<char>(0xf0 | code >> 18);
            text += static_cast<char>(0x80 | (code >> 12 & 0x3f));
            text += static_cast<char>(0x80 | (code >> 6 & 0x3f));
            text += static_cast<char>(0x80 | (code & 0x3f));
        }
        return true;
    }

    const char* p_;
    const char* end_;
    Json_tree& tree_;
    // Keys of the objects being read, innermost last.
    std::vector<std::string_view> keys_;
};

// Clearing first lets one tree be used for several texts, but it ends the validity of nodes and
// decoded strings from the previous one.
bool Json_tree::parse(std::string_view text) {
    clear();
    return Json_parser(text, *this).document();
}

} // namespace tavin::pb::detail
