/*
 * Takes an item from query to presented source: the query is resolved, the item's input formats
 * are described, a source built from both is offered to the presentation layer, and once accepted
 * it enters sources_ under its id. A failure in any of these steps leaves a status code on the
 * item and no map entry. Lookup and removal work from that same map. Removal also needs the layer
 * to be alive still; when it is gone, both removal methods log a warning and change nothing.
 */
#include "tavin/gui/qml/video_item_handler.h"

#include <exception>
#include <optional>

#include "tavin/gui/qml/detail/item_source.h"
#include "tavin/gui/qml/tavin_video_source.h"
#include "tavin/gui/qml/video_item.h"
#include "tavin/log/entry.h"
#include "tavin/lyr/presentation_transducer_access.h"
#include "tavin/lyr/resource_query.h"

namespace tavin::gui::qml {

namespace {

void write(log::Severity severity, const Text& text) { log::Entry(severity).write(text); }

// The live side of an entry, as an entry again so it can be scored.
lyr::Resource_entry live(const lyr::Resource_entry& entry) {
    lyr::Resource_entry result;
    // An entry without a live selection gives a default entry, which is scored like any other.
    if (const auto selection = entry.select(lyr::Playback_status::live)) {
        result.sink = selection->sink;
        result.grabber = selection->grabber;
        result.streams = selection->streams;
    }
    return result;
}

} // namespace

Video_item_handler::Video_item_handler() = default;

Video_item_handler::~Video_item_handler() = default;

// Serves later calls only; sources already in the map are not presented again.
void Video_item_handler::set_presentation(const std::shared_ptr<lyr::Presentation_transducer_access>& presentation) {
    presentation_ = presentation;
}

void Video_item_handler::register_video_item(Video_item* item) {
    if (item == nullptr) return;
    const std::string text = item->get_query().toStdString();
    // Both tests are needed: unregister_all empties the map but leaves the items' ids, and an item
    // with such a stale id may register again.
    if (!item->source_id.empty() && sources_.count(item->source_id) != 0) {
        write(log::Severity::Warning, format(Text::format("VideoItem for '%s' already registred."), text));
        return;
    }
    auto resolved = detail::resolve_item_source(text, presentation_);
    if (!resolved) {
        item->set_status_code(Video_item::cannot_connect);
        return;
    }
    const auto& query = resolved->query;
    const auto& presentation = resolved->presentation;
    const auto description = item->describe_input();
    if (description.empty()) {
        write(log::Severity::Error,
              format(Text::format("Cannot register source '%s' because no video formats are supported."),
                     query.name()));
        item->set_status_code(Video_item::cannot_connect);
        return;
    }
    auto source = std::make_shared<Tavin_video_source>(query, description, item);
    if (!presentation->create_presentation(source)) {
        item->set_status_code(Video_item::register_failed);
        // The source was built with the item's pointer, so it is detached before this reference is
        // dropped, in case something else still holds it.
        source->detach();
        return;
    }
    // The id is read only after create_presentation has succeeded; it is the key that
    // unregister_video_item later looks up.
    item->source_id = source->query().id();
    // The item gets a weak reference; the shared one goes into the map.
    item->set_source(source);
    item->set_status_code(Video_item::awaiting_first_image);
    // Fetched before the move below, which leaves source null.
    const std::string name = source->get_name();
    sources_.emplace(item->source_id, std::move(source));
    write(log::Severity::Debug,
          format(Text::format("Video_item_handler: Source '%s' with '%s' has been registered."), name, text));
}

QQuickItem* Video_item_handler::find_item(const QString& query_text) const {
    const std::string text = query_text.toStdString();
    // Declared outside the try block because parsing may throw, while the parsed query is needed
    // after it.
    std::optional<lyr::Resource_query> query;
    try {
        query.emplace(text);
    } catch (const std::exception& error) {
        write(log::Severity::Error, format(Text::format("Invalid resource '%s': %s"), text, error.what()));
        return nullptr;
    }
    const lyr::Resource_entry wanted = live(query->requested_entry());
    // A higher score wins, despite the name match_distance. Starting at -1 lets a score of 0 match
    // and rules out negative ones. The comparison is strict, so on a tie the first id in map order
    // stays: scores 0, 3, 3 pick the second source.
    int best_score = -1;
    const Tavin_video_source* best = nullptr;
    for (const auto& [id, source] : sources_) {
        // Both sides are reduced to their live part, so what a query says about other playback
        // statuses does not affect the score.
        const int score = live(source->query().requested_entry()).match_distance(wanted);
        if (score > best_score) {
            best_score = score;
            best = source.get();
        }
    }
    if (best == nullptr) return nullptr;
    Video_item* item = best->get_item();
    if (item == nullptr) return nullptr;
    write(log::Severity::Info,
          format(Text::format("Existing source '%s' matches requested resource '%s'."), best->get_name(), text));
    return item;
}

void Video_item_handler::unregister_video_item(Video_item* item) {
    if (item == nullptr || item->source_id.empty()) return;
    const auto found = sources_.find(item->source_id);
    if (found == sources_.end()) return;
    // A copy of the shared pointer, since the source is still used for the log line after its
    // entry is erased.
    const auto source = found->second;
    const auto presentation = presentation_.lock();
    if (!presentation) {
        write(log::Severity::Warning,
              format(Text::format("Cannot unregister source '%s' because presentation transducer access is not "
                                  "available anymore."),
                     source->get_name()));
        return;
    }
    // The source lets go of the item before the layer destroys the presentation. The erase comes
    // after that call, which takes its id from the entry itself.
    source->detach();
    presentation->destroy_presentation(found->first);
    sources_.erase(found);
    item->set_status_code(Video_item::unregistered);
    item->source_id.clear();
    write(log::Severity::Debug,
          format(Text::format("unregister_video_item: Source '%s' has been unregistered."), source->get_name()));
}

void Video_item_handler::unregister_all() {
    if (sources_.empty()) return;
    const auto presentation = presentation_.lock();
    if (!presentation) {
        write(log::Severity::Warning,
              Text("Cannot clean up sources because presentation transducer access is not available anymore."));
        return;
    }
    // The map is cleared after the loop because erasing inside it would invalidate the iteration.
    // Unlike unregister_video_item, this touches neither the status nor the source_id of the
    // items.
    for (const auto& [id, source] : sources_) {
        source->detach();
        presentation->destroy_presentation(id);
        write(log::Severity::Debug,
              format(Text::format("unregister_all: Source '%s' has been unregistered."), source->get_name()));
    }
    sources_.clear();
}

} // namespace tavin::gui::qml
