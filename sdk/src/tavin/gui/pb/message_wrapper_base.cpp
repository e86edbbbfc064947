#include "tavin/gui/pb/message_wrapper_base.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include "tavin/gui/pb/detail/field_access.h"

namespace tavin::gui::pb {

using google::protobuf::FieldDescriptor;

Message_wrapper_base::Message_wrapper_base(google::protobuf::Message* message, QObject* parent) : QObject(parent) {
    attach(message);
}

Message_wrapper_base::~Message_wrapper_base() = default;

void Message_wrapper_base::attach(google::protobuf::Message* message) noexcept {
    // Sub-message wrappers point into the old message, which may be gone:
    // they are left without one.
    if (message != message_)
        for (auto* child : findChildren<Message_wrapper_base*>(QString(), Qt::FindDirectChildrenOnly))
            child->attach(nullptr);
    message_ = message;
}

void Message_wrapper_base::create() {}

void Message_wrapper_base::clear() { attach(nullptr); }

QString Message_wrapper_base::toJson() const {
    return message_ ? detail::to_json(*message_) : QStringLiteral("null");
}

uint Message_wrapper_base::count(const QString& field_name) const {
    return message_ ? detail::count_by_name(*message_, field_name) : 0;
}

QVariant Message_wrapper_base::get(const QString& field_name, uint index) {
    if (!message_) return {};
    const auto* field = detail::readable_field(*message_, field_name, index);
    if (!field) return {};
    if (field->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE) return detail::scalar_value(*message_, *field, index);
    // A singular sub-message is made present here.
    const auto* reflection = message_->GetReflection();
    auto* sub = field->is_repeated() ? reflection->MutableRepeatedMessage(message_, field, static_cast<int>(index))
                                     : reflection->MutableMessage(message_, field);
    return QVariant::fromValue(new Message_wrapper_base(sub, this));
}

void Message_wrapper_base::set(const QString& field_name, const QVariant& value, uint index) {
    if (!message_) return;
    if (const auto* field = detail::find_field(*message_, field_name, false))
        detail::set_scalar(*message_, *field, value, index);
}

QVariant Message_wrapper_base::add(const QString& field_name) {
    if (!message_) return {};
    const auto* field = detail::find_field(*message_, field_name, true);
    if (!field || !field->is_repeated() || field->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE) return {};
    return QVariant::fromValue(new Message_wrapper_base(message_->GetReflection()->AddMessage(message_, field), this));
}

void Message_wrapper_base::add(const QString& field_name, const QVariant& value) {
    if (!message_) return;
    if (const auto* field = detail::find_field(*message_, field_name, false))
        detail::add_scalar(*message_, *field, value);
}

} // namespace tavin::gui::pb
