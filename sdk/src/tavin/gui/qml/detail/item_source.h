#pragma once
// Do not include directly: the first steps both video item handlers take to
// register an item's source.
#include <memory>
#include <optional>
#include <string>

#include "tavin/lyr/resource_query.h"

namespace tavin::lyr {
class Presentation_transducer_access;
}

namespace tavin::gui::qml::detail {

// What an item's source registers with: its query and the presentation.
struct Item_source {
    lyr::Resource_query query;
    std::shared_ptr<lyr::Presentation_transducer_access> presentation;
};

// The source of the query text, or nothing once the reason is logged: the
// text is no resource query, or the presentation has gone.
std::optional<Item_source> resolve_item_source(
    const std::string& query_text, const std::weak_ptr<lyr::Presentation_transducer_access>& presentation);

} // namespace tavin::gui::qml::detail
