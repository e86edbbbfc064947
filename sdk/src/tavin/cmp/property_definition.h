#pragma once
// A shared property definition: the id, texts, default, range and allowed
// values of a property that recurs across component types with the same
// meaning. A component turns it into a property with make_property and adds
// it under the definition's id.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tavin/cmp/property_fwd.h"

namespace tavin::cmp {

template <typename T>
struct Property_definition {
    struct Allowed_value {
        T value;
        Text display_name;
        Text description;
    };

    std::string id;
    Text display_name;
    Text description;
    std::optional<Text> extra_description;
    std::optional<T> default_value;
    std::optional<T> minimum;
    std::optional<T> maximum;
    std::optional<T> step;
    std::vector<Allowed_value> allowed_values;
    Property_id_set depends_on_ids;

    // Unsigned numbers take their allowed values as a map from number to
    // text: the display name is the number in decimal, the description the
    // text.
    void set_allowed_values(const std::map<std::uint32_t, Text>& values)
        requires std::is_same_v<T, std::uint32_t>
    {
        allowed_values.clear();
        for (const auto& [number, text] : values) allowed_values.push_back({number, Text(std::to_string(number)), text});
    }

    // The property, or none without a default value. The description gets
    // the extra description after a blank line; allowed values give a
    // choice, otherwise the range applies. Single-valued.
    std::unique_ptr<Property> make_property() const {
        if (!default_value) return nullptr;
        Text text = extra_description ? format(Text::format("%s\n\n%s"), description.text, extra_description->text)
                                      : description;
        if (!allowed_values.empty()) {
            Property_value_list list;
            for (const auto& allowed : allowed_values) list.add(allowed.value, allowed.display_name, allowed.description);
            return std::make_unique<Property>(display_name, std::move(text), Property_value(*default_value),
                                              std::move(list), depends_on_ids);
        }
        return std::make_unique<Property>(display_name, std::move(text), Property_value(*default_value),
                                          Property_range(to_bound(minimum), to_bound(maximum), to_bound(step)),
                                          depends_on_ids);
    }

private:
    static std::optional<Property_value> to_bound(const std::optional<T>& bound) {
        if (!bound) return std::nullopt;
        return Property_value(*bound);
    }
};

} // namespace tavin::cmp
