/*
 * Passes what the presentation layer delivers on to one Video_item. receive_data picks the data
 * entry to show and wraps it in a Video_data, which receive hands to the item by kind;
 * on_transformation_selected hands over the chosen format tree. The item pointer is read and
 * cleared under source_mutex_, and the calls into the item are made with that mutex held, so once
 * detach has returned no delivery is still using the item.
 */
#include "tavin/gui/qml/tavin_video_source.h"

#include <exception>
#include <utility>

#include "tavin/cmp/msg/base_type_message.h"
#include "tavin/gui/qml/video_item.h"
#include "tavin/log/entry.h"
#include "tavin/pb/container/v1/BaseType.pb.h"

namespace tavin::gui::qml {

Tavin_video_source::Tavin_video_source(lyr::Resource_query query, const boost::property_tree::ptree& description,
                                       Video_item* item)
    : lyr::Source(std::move(query), description), item_(item) {}

Tavin_video_source::~Tavin_video_source() = default;

void Tavin_video_source::receive_data(const std::shared_ptr<const cmp::msg::Base_type_safe_message>& message) {
    if (!message) return;
    const Base_type_safe& holder = message->base_type_safe();
    if (!holder) return;
    // The index doubles as the stop flag: the inner break leaves only the stream loop, and a
    // non-negative index then ends the outer one. The reader's scope closes before receive,
    // because the item opens a reader of its own on the same message.
    int index = -1;
    {
        const auto reader = holder->read();
        const auto& requested = query().requested_entry();
        for (int i = 0; i < reader->data_size() && index < 0; ++i)
            for (const std::string& stream : reader->data(i).streamindices())
                if (requested.accepts_stream(stream)) {
                    index = i;
                    break;
                }
    }
    if (index < 0) return;
    receive(Video_data{1, holder, index, {}});
}

void Tavin_video_source::receive(Video_data data) {
    std::lock_guard lock(source_mutex_);
    if (item_ == nullptr) return;
    switch (data.kind) {
    case 1: item_->push_message(data.message, data.index); break;
    case 2: item_->push_payload(std::move(data.payload)); break;
    default: break;
    }
}

void Tavin_video_source::on_transformation_selected() {
    std::lock_guard lock(source_mutex_);
    if (item_ == nullptr) return;
    const auto& tree = transformation_output_tree();
    if (!tree.empty()) {
        log::Entry(log::Severity::Debug)
            .write(format(Text::format("Transformation available for source '%s'."), get_name()));
        try {
            item_->select_format(query(), tree);
        } catch (const std::exception& error) {
            log::write_exception(log::Entry(log::Severity::Debug), error);
            // select_format takes an empty tree as an unsupported format, so a tree that makes it
            // throw ends in the same status as having none.
            item_->select_format(query(), {});
        }
        return;
    }
    log::Entry(log::Severity::Warning)
        .write(format(Text::format("No transformation available for source '%s'."), get_name()));
    item_->select_format(query(), {});
}

void Tavin_video_source::detach() {
    std::lock_guard detach_lock(detach_mutex_);
    std::lock_guard lock(source_mutex_);
    item_ = nullptr;
}

Video_item* Tavin_video_source::get_item() const {
    std::lock_guard lock(source_mutex_);
    return item_;
}

} // namespace tavin::gui::qml
