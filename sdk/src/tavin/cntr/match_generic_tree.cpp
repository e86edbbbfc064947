/*
 * Walks the offered and requested trees together, with the shape of the requested node choosing
 * between list, object and leaf handling. The two working paths in the record grow before each
 * descent and shrink after it, so they name the nodes being compared. Agreeing leaves are stored
 * at those paths at once, before it is known whether the surrounding object matches. A list
 * therefore removes what a failed alternative stored before it tries the next one. Mismatches
 * travel up as an outcome, whereas leaves that cannot be compared throw and end the whole search.
 */
#include "tavin/cntr/match_generic_tree.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <string>

#include <boost/property_tree/ptree.hpp>

#include "tavin/cntr/exception.h"
#include "tavin/cntr/generic_value.h"

namespace tavin::cntr {
namespace {

using boost::property_tree::ptree;
using Path = Generic_match_record::Path;
using Kind = Generic_value::Kind;

enum class Outcome { no_match, leaf_match, object_match, list_match };

// A list has exactly the keys "0", "1", "2" and so on, in that order; the keys "0", "2" make an
// object. A node without children is neither, so the matcher takes it as a leaf.
bool is_list(const ptree& node) {
    if (node.empty()) return false;
    std::size_t position = 0;
    for (const auto& child : node) {
        if (child.first != std::to_string(position++)) return false;
    }
    return true;
}

bool is_object(const ptree& node) { return !node.empty() && !is_list(node); }

// An optional sign and decimal digits only, within 64 bits.
bool is_numeric_component(const std::string& key) {
    // from_chars refuses a leading plus, so the sign is skipped here; for a minus the start is
    // moved back below. Thus "+5" and "-5" both count as numeric, while a lone sign does not.
    std::size_t first = !key.empty() && (key.front() == '+' || key.front() == '-') ? 1 : 0;
    if (first == key.size()) return false;
    if (!std::all_of(key.begin() + first, key.end(), [](unsigned char c) { return std::isdigit(c) != 0; }))
        return false;
    if (key.front() == '-') first = 0;  // from_chars reads the minus itself
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(key.data() + first, key.data() + key.size(), number);
    return error == std::errc() && end == key.data() + key.size();
}

ptree::path_type tree_path(const Path& path, bool zeroed) {
    std::string joined;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (i != 0) joined += '.';
        // With zeroing, the path "a", "12", "b" becomes "a.0.b", so elements of one list share a
        // place whatever their index.
        joined += zeroed && is_numeric_component(path[i]) ? std::string("0") : path[i];
    }
    return ptree::path_type(joined, '.');
}

Path extended(Path path, const std::string& key) {
    path.push_back(key);
    return path;
}

// Removes the node at the path from its parent, with every sibling under
// the same key, when the node exists.
void remove_at(ptree& tree, const Path& path, bool zeroed) {
    // An empty path has no last key to cut off. The existence check also guarantees that the
    // parent lookup below finds its node, as get_child throws otherwise.
    if (path.empty() || !tree.get_child_optional(tree_path(path, zeroed))) return;
    const Path parent_path(path.begin(), path.end() - 1);
    ptree& parent = parent_path.empty() ? tree : tree.get_child(tree_path(parent_path, zeroed));
    const std::string& key = path.back();
    parent.erase(zeroed && is_numeric_component(key) ? std::string("0") : key);
}

// Text that is no number raises an error instead of a mismatch, so remaining list alternatives are
// not tried.
double number_or_throw(const std::string& text, const std::string& requested, const std::string& offered) {
    const auto number = to_number(text);
    if (!number) throw Generic_matcher_cannot_match(requested, offered);
    return *number;
}

bool contains(const std::vector<std::string>& members, const std::string& text) {
    return std::find(members.begin(), members.end(), text) != members.end();
}

bool leaves_agree(const ptree& offered_node, const ptree& requested_node) {
    const Generic_value offered = parse_generic_value(offered_node);
    const Generic_value requested = parse_generic_value(requested_node);
    const std::string& r_text = requested_node.data();
    const std::string& o_text = offered_node.data();
    // Checked ahead of the offered wildcard, so a requested "*" throws even when "*" is offered.
    if (requested.kind == Kind::Wildcard || requested.kind == Kind::Any_range || requested.kind == Kind::Any_set)
        throw Generic_matcher_sink_must_not_use_wildcard(r_text);
    if (offered.kind == Kind::Wildcard) return true;
    switch (requested.kind) {
    case Kind::Plain:
        switch (offered.kind) {
        case Kind::Plain: return requested.value == offered.value;
        case Kind::Range: {
            const double x = number_or_throw(requested.value, r_text, o_text);
            return offered.lower <= x && x <= offered.upper;
        }
        case Kind::Any_range: number_or_throw(requested.value, r_text, o_text); return true;
        // Members compare as text, not as numbers: "1" is not found in "{1.0,2}".
        case Kind::Set: return contains(offered.members, requested.value);
        default: return true;  // Any_set
        }
    case Kind::Range:
        switch (offered.kind) {
        case Kind::Plain: {
            const double x = number_or_throw(offered.value, r_text, o_text);
            return requested.lower <= x && x <= requested.upper;
        }
        // Two ranges agree when they overlap, and a shared bound is enough: "[1,5]" and "[5,9]"
        // meet at 5.
        case Kind::Range: return requested.upper >= offered.lower && offered.upper >= requested.lower;
        case Kind::Any_range: return true;
        default: throw Generic_matcher_cannot_match(r_text, o_text);
        }
    default:  // Set
        switch (offered.kind) {
        case Kind::Plain: return contains(requested.members, offered.value);
        case Kind::Set:
            return std::any_of(offered.members.begin(), offered.members.end(),
                               [&](const std::string& member) { return contains(requested.members, member); });
        case Kind::Any_set: return true;
        default: throw Generic_matcher_cannot_match(r_text, o_text);
        }
    }
}

class Matcher {
public:
    explicit Matcher(Generic_match_record& record) : r_(record) {}

    // The requested shape decides. A requested list or object against another shape is a plain
    // mismatch, but a requested leaf against an offered node with children throws while that node
    // is parsed.
    Outcome match(const ptree& offered, const ptree& requested) {
        if (is_list(requested)) return is_list(offered) ? match_lists(offered, requested) : Outcome::no_match;
        if (is_object(requested)) return is_object(offered) ? match_objects(offered, requested) : Outcome::no_match;
        if (!leaves_agree(offered, requested)) return Outcome::no_match;
        // Two trees that are single leaves have an empty path and so no place to be stored; they
        // can match and leave the record empty.
        if (!r_.requested_path.empty()) record_leaves(offered, requested);
        return Outcome::leaf_match;
    }

private:
    void push(const std::string& offered_key, const std::string& requested_key) {
        r_.offered_path.push_back(offered_key);
        r_.requested_path.push_back(requested_key);
    }
    void pop() {
        r_.offered_path.pop_back();
        r_.requested_path.pop_back();
    }
    void append_matched_paths() {
        r_.offered_matched_paths.push_back(r_.offered_path);
        r_.requested_matched_paths.push_back(r_.requested_path);
    }

    void record_leaves(const ptree& offered, const ptree& requested) {
        // put_child creates missing nodes on the way and replaces a node already at the path.
        r_.offered_tree.put_child(tree_path(r_.offered_path, false), offered);
        r_.offered_tree_zeroed.put_child(tree_path(r_.offered_path, true), offered);
        r_.requested_tree.put_child(tree_path(r_.requested_path, false), requested);
        r_.requested_tree_zeroed.put_child(tree_path(r_.requested_path, true), requested);
    }

    // Works on the current paths, so it must run before pop(). In each tree it drops the whole
    // subtree stored for the element just tried.
    void undo_records() {
        remove_at(r_.offered_tree, r_.offered_path, false);
        remove_at(r_.offered_tree_zeroed, r_.offered_path, true);
        remove_at(r_.requested_tree, r_.requested_path, false);
        remove_at(r_.requested_tree_zeroed, r_.requested_path, true);
    }

    Outcome match_objects(const ptree& offered, const ptree& requested) {
        // Only requested keys are visited, so extra offered keys never prevent a match.
        for (const auto& [key, requested_child] : requested) {
            const auto offered_child = offered.get_child_optional(ptree::path_type(key, '.'));
            if (!offered_child) return Outcome::no_match;
            push(key, key);
            const Outcome outcome = match(*offered_child, requested_child);
            // Popping before the outcome is tested keeps both paths balanced on the early return
            // too.
            pop();
            if (outcome == Outcome::no_match) return Outcome::no_match;
        }
        // Added after the children have matched, which puts inner paths ahead of outer ones.
        append_matched_paths();
        return Outcome::object_match;
    }

    Outcome match_lists(const ptree& offered, const ptree& requested) {
        // One matching pair is enough. With requested A, B and offered B, A, the pair for A wins,
        // because the requested order is the outer loop.
        for (const auto& [requested_key, requested_element] : requested) {
            for (const auto& [offered_key, offered_element] : offered) {
                push(offered_key, requested_key);
                const Outcome outcome = match(offered_element, requested_element);
                if (outcome == Outcome::no_match) {
                    // An object may have stored some leaves before a later key failed; without
                    // this step they would stay in the record beside the alternative that finally
                    // matches.
                    undo_records();
                    pop();
                    continue;
                }
                if (outcome == Outcome::object_match) {
                    // Stores all children of the chosen offered object, including keys nobody
                    // requested: offered a and b against requested a records both. Each child is
                    // copied whole and replaces what deeper matching had put there. The requested
                    // trees keep the matched leaves alone.
                    for (const auto& [key, child] : offered_element) {
                        const Path path = extended(r_.offered_path, key);
                        r_.offered_tree.put_child(tree_path(path, false), child);
                        r_.offered_tree_zeroed.put_child(tree_path(path, true), child);
                    }
                }
                pop();
                // After the pop the paths name the list itself, not the chosen element.
                append_matched_paths();
                return Outcome::list_match;
            }
        }
        return Outcome::no_match;
    }

    Generic_match_record& r_;
};

} // namespace

bool match_generic_tree(const ptree& offered, const ptree& requested, Generic_match_record& record) {
    return Matcher(record).match(offered, requested) != Outcome::no_match;
}

} // namespace tavin::cntr
