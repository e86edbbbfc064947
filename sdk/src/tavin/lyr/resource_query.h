#pragma once
// tavin::lyr::Resource_query: a presentation source's request for data, a
// short resource URI such as "?sink=output&name=System Status" or
// "?sink=VCAM A&grabber=cam1&playback=&streams=0,1". It is parsed once,
// when the source is made, into a display name, the requested entry and a
// decoder choice; later its owner names it (`id`) and stores the catalogue
// entry the presentation layer chose (`selected`).
//
// Keys: "name", "sink", "grabber", "streams" (split at every ","), "decoder"
// and "playback" (its presence, whatever its value, asks for the same sink
// and grabber in playback).
//
// A plain value, copied into the objects that need it; not locked.

#include <optional>
#include <string>

#include "tavin/lyr/resource_entry.h"

namespace tavin::lyr {

class Resource_query {
public:
    // Throws util::Validation_exception when the text is no acceptable
    // resource URI ("Invalid uri-scheme '%s'.", "Invalid uri-path '%s'.",
    // "Invalid uri-key '%s'.", "Invalid uri-query '%s'.", "Invalid escaped
    // string '%s'."). A default playback pair replaces the "playback" key.
    explicit Resource_query(std::string text, std::optional<Resource_entry::Playback> default_playback = std::nullopt);

    // The source's display name: the "name" value, else the whole text.
    const std::string& name() const noexcept { return name_.empty() ? text_ : name_; }
    const std::string& text() const noexcept { return text_; }
    const std::string& decoder() const noexcept { return decoder_; }

    const std::string& id() const noexcept { return id_; }
    void set_id(std::string id) { id_ = std::move(id); }

    const Resource_entry& requested_entry() const noexcept { return requested_; }
    const Resource_entry& selected_entry() const noexcept { return selected_; }
    void set_selected_entry(const Resource_entry& entry) { selected_ = entry; }

private:
    std::string id_;
    std::string name_;
    Resource_entry requested_;
    Resource_entry selected_;
    std::string text_;
    std::string decoder_;
};

} // namespace tavin::lyr
