/*
 * Feeds encoded frames from presentation messages into a GStreamer element that is made on the
 * first message. Each message passes up to three stages: make the element, give it caps and
 * announce it, then offer the frame. Once caps are set, later messages go straight to the last
 * stage. Both message reads use first_qualifying, so the caps and the frame of one message come
 * from the same rule.
 */
#include "tavin/gui/qml/gst_base_type_source.h"

#include <mutex>

#include "tavin/cmp/msg/base_type_message.h"
#include "tavin/gui/gst/gst_tavin_base_type_src.h"
#include "tavin/gui/gst/pb/metadata_conversion.h"
#include "tavin/pb/container/v1/BaseType.pb.h"

namespace tavin::gui::qml {

namespace {

using ::tavin::pb::container::v1::BaseType;
using ::tavin::pb::container::v1::data::Data;

// The first data item with metadata and a stream the query asks for.
const Data* first_qualifying(const BaseType& message, const lyr::Resource_entry& requested) {
    for (const Data& data : message.data()) {
        // An item without metadata is passed over even if its stream matches, since caps could not
        // be derived from it.
        if (!data.has_metadata()) continue;
        for (const std::string& stream : data.streamindices())
            if (requested.accepts_stream(stream)) return &data;
    }
    return nullptr;
}

} // namespace

void register_base_type_source_plugin() { gui::gst::register_base_type_source_plugin(); }

Gst_base_type_source::Gst_base_type_source(lyr::Resource_query query,
                                           const boost::property_tree::ptree& configuration)
    : lyr::Source(std::move(query), {}), configuration_(configuration) {
    // A "transport" value given by the caller is kept.
    if (!configuration_.get_child_optional("transport")) configuration_.put("transport", 0);
    static std::once_flag once;
    std::call_once(once, register_base_type_source_plugin);
}

Gst_base_type_source::~Gst_base_type_source() = default;

void Gst_base_type_source::receive_data(const std::shared_ptr<const cmp::msg::Base_type_safe_message>& message) {
    if (!message) return;
    if (!element_) {
        // After one failed attempt every later message is dropped here without trying again.
        if (element_failed_) return;
        // Without an id GStreamer picks a unique name.
        element_ = gui::gst::make_base_type_source(query().id().empty() ? nullptr : query().id().c_str());
        if (!element_) {
            element_failed_ = true;
            return;
        }
    }
    const lyr::Resource_entry& requested = query().requested_entry();
    if (!gui::gst::base_type_source_has_caps(element_.get())) {
        gui::gst::Caps_ptr caps;
        {
            const auto reader = message->base_type_safe()->read();
            const Data* item = first_qualifying(*reader, requested);
            // Nothing is announced for a message without a matching item; the next message tries
            // again.
            if (item == nullptr) return;
            // The item points into the message, so the conversion must finish while the reader is
            // held.
            caps = gui::gst::pb::metadata_to_caps(item->metadata());
        }
        // Announced without the message's lock held.
        if (caps) size_ = gui::gst::base_type_source_set_caps(element_.get(), caps.get());
        // size_ is set before this, so a receiver can read it. Without caps the frame is skipped
        // and the next message repeats the attempt.
        element_ready(element_);
        if (!caps) return;
    }
    // Read afresh because the first reader is gone; the message that brought the caps goes on to
    // here too, so its frame is not lost.
    const auto reader = message->base_type_safe()->read();
    if (const Data* item = first_qualifying(*reader, requested))
        gui::gst::base_type_source_offer(element_.get(), item->buffer());
}

} // namespace tavin::gui::qml
