#pragma once
// tavin::gui::media::Name_table: a two-way table between names and
// schema values whose names match regardless of the letter case of their
// ASCII letters (ordered by util::compare_nocase), as FFmpeg writes in lower
// case what the schema writes in upper case ("h264" finds "H264").
//
// Built once, then only read: lookups are safe from any thread.
#include <map>
#include <optional>
#include <string>
#include <unordered_map>

namespace tavin::gui::media {

// Whether `first` orders before `second` by util::compare_nocase.
bool less_nocase(const std::string& first, const std::string& second);

class Name_table {
public:
    // Adds the row. Throws First_already_present when the name (letter case
    // ignored) is present, else Second_already_present when the value is.
    void insert(const std::string& name, int value);
    // The value of the name; throws std::out_of_range when it is no row.
    int value(const std::string& name) const;
    // The name of the value as the table writes it, or nothing.
    std::optional<std::string> name(int value) const;
    bool contains(const std::string& name) const;
    std::size_t size() const noexcept { return by_name_.size(); }

private:
    struct Less_nocase {
        bool operator()(const std::string& first, const std::string& second) const { return less_nocase(first, second); }
    };
    std::map<std::string, int, Less_nocase> by_name_;
    std::unordered_map<int, std::string> by_value_;
};

} // namespace tavin::gui::media
