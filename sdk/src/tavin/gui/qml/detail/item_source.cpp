/*
 * Parses the query text first and locks the presentation second, so a bad text is reported as such
 * even when the presentation has gone too.
 */
#include "tavin/gui/qml/detail/item_source.h"

#include <exception>

#include "tavin/core/text.h"
#include "tavin/log/entry.h"

namespace tavin::gui::qml::detail {

std::optional<Item_source> resolve_item_source(
    const std::string& query_text, const std::weak_ptr<lyr::Presentation_transducer_access>& presentation) {
    std::optional<lyr::Resource_query> query;
    try {
        // A constructor that throws leaves the optional empty, and the test after the handler
        // relies on that.
        query.emplace(query_text);
    } catch (const std::exception& error) {
        log::write_exception(log::Entry(log::Severity::Info), error);
    }
    if (!query) {
        log::Entry(log::Severity::Error)
            .write(format(Text::format("Cannot register source using resource '%s'"), query_text));
        return std::nullopt;
    }
    auto held = presentation.lock();
    if (!held) {
        log::Entry(log::Severity::Warning)
            .write(format(Text::format("Cannot register source '%s' because presentation transducer access is "
                                       "not available anymore."),
                          query->name()));
        return std::nullopt;
    }
    // The strong reference travels with the result, so the presentation stays alive while the
    // caller uses it.
    return Item_source{std::move(*query), std::move(held)};
}

} // namespace tavin::gui::qml::detail
