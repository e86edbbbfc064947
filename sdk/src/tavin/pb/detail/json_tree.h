#pragma once
// tavin::pb::detail::Json_tree: a JSON text read into one flat array of
// nodes in document order, for the JSON conversion of protobuf messages.
// Internal to tavin/pb: do not include it from elsewhere.
//
// A container node is followed by the nodes of its members (for an object a
// key node and a value node each) and records the index one past its last
// descendant, so a reader steps from member to member. String nodes refer
// to the text they were read from where it holds no escape, else to a
// decoded copy that the tree owns: a large base64 text is never copied.
//
// `parse` reads the texts that the JSON library of the conversion reads,
// with the same result, but leaves some to it: it refuses a text with a
// key given twice in one object, nesting deeper than 512 levels or a number
// that does not fit a 64-bit integer or a double. The caller then reads
// the text with the library, which also gives the error text of a text
// that is not JSON, and fills the tree from the library's value by hand.
//
// Not thread-safe; one tree per conversion.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace tavin::pb::detail {

enum class Json_kind : std::uint8_t { object, array, string, integer, real, true_value, false_value, null };

struct Json_node {
    Json_kind kind = Json_kind::null;
    // Members of an object or elements of an array.
    std::size_t count = 0;
    // One past the last node of this node's subtree.
    std::size_t end = 0;
    union {
        std::int64_t integer = 0;
        double real;
    };
    std::string_view text;
};

class Json_tree {
public:
    Json_tree() = default;
    Json_tree(const Json_tree&) = delete;
    Json_tree& operator=(const Json_tree&) = delete;

    // Reads a text whose top level is an object or an array, with white
    // space around it; false for a text it leaves to the JSON library (see
    // above). Borrows the text, which must outlive the tree.
    bool parse(std::string_view text);

    // Building by hand. A container is opened, its members added, then
    // closed with its member count. Texts are borrowed.
    std::size_t open(Json_kind kind);
    void close(std::size_t index, std::size_t count);
    void add_string(std::string_view text);
    void add_integer(std::int64_t value);
    void add_real(double value);
    void add(Json_kind literal);

    void clear();
    std::size_t size() const noexcept { return nodes_.size(); }
    const Json_node& operator[](std::size_t index) const noexcept { return nodes_[index]; }

private:
    friend class Json_parser;

    std::vector<Json_node> nodes_;
    // Decoded texts of strings with escapes; a deque keeps them in place.
    std::deque<std::string> decoded_;
};

// The length of the valid UTF-8 sequence at `p` (1 to 4, never past `end`),
// or 0 when the bytes there are no valid UTF-8: a stray continuation byte,
// an overlong form, a surrogate or a code point above U+10FFFF.
std::size_t utf8_sequence_length(const char* p, const char* end) noexcept;

} // namespace tavin::pb::detail
