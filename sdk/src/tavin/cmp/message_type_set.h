#pragma once
// The message type ids a pipe accepts (input) or may emit (output): either
// exactly {"any"}, which accepts every message, or a non-empty list of
// concrete ids without repetition.

#include <initializer_list>
#include <string>
#include <unordered_set>
#include <vector>

namespace tavin::cmp {

class Message_type_set {
public:
    // Throws Bad_message_type_set when the list is empty, repeats an id or
    // holds "any" together with another id.
    Message_type_set(std::initializer_list<std::string> type_ids);
    explicit Message_type_set(const std::vector<std::string>& type_ids);

    bool contains(const std::string& type_id) const;
    bool accepts_any() const noexcept { return any_; }
    const std::unordered_set<std::string>& type_ids() const noexcept { return type_ids_; }

    friend bool operator==(const Message_type_set&, const Message_type_set&) = default;

private:
    template <typename Range>
    void insert_all(const Range& type_ids);

    std::unordered_set<std::string> type_ids_;
    bool any_ = false;
};

} // namespace tavin::cmp
