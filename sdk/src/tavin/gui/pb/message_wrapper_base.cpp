/*
 * Looks a field up by name on each call and reads or changes the message through protobuf
 * reflection, partly by way of the helpers in detail. The field methods share one borrowed
 * pointer, message_; while it is null they do nothing or return an empty result. Sub-message
 * wrappers are handed out as QObject children that keep raw pointers into the message, so attach
 * and remove walk those children and null the pointers that would otherwise dangle.
 */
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

// The old pointer is only compared, not followed, so the caller may already have freed that
// message, as Message_wrapper::create can. Each child's own attach repeats the walk, so the whole
// tree below is detached; attaching the same message again keeps the children.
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
    // As a child it is found by attach and detach_inside, and is deleted with this wrapper. Two
    // calls for one field give two wrappers over the same sub-message.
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

void Message_wrapper_base::remove(const QString& field_name, uint index) {
    if (!message_) return;
    const auto* field = detail::find_field(*message_, field_name, false);
    if (!field) return;
    const auto* reflection = message_->GetReflection();
    if (!field->is_repeated()) {
        reflection->ClearField(message_, field);
        return;
    }
    // With elements a, b, c, d and index 1, the swaps below give a, c, b, d and then a, c, d, b;
    // RemoveLast drops b.
    const int size = reflection->FieldSize(*message_, field);
    // Also stops on an empty field, so size - 1 below is never negative and the index fits an int.
    if (index >= static_cast<uint>(size)) return;
    // Bubbles the element to the end, keeping the others' order. Elements of
    // a message field move as pointers, so their wrappers stay right.
    for (int i = static_cast<int>(index); i + 1 < size; ++i) reflection->SwapElements(message_, field, i, i + 1);
    // Must come before RemoveLast, which may keep the object for a later AddMessage: a wrapper
    // still attached would then show a different element.
    if (field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE)
        detach_inside(reflection->GetRepeatedMessage(*message_, field, size - 1));
    reflection->RemoveLast(message_, field);
}

// Goes on after a match, since several get calls may have wrapped the same element.
void Message_wrapper_base::detach_inside(const google::protobuf::Message& gone) {
    for (auto* child : findChildren<Message_wrapper_base*>(QString(), Qt::FindDirectChildrenOnly))
        if (child->message_ == &gone) child->attach(nullptr);
}

bool Message_wrapper_base::is_repeated(const QString& field_name) const {
    if (!message_) return false;
    const auto* field = detail::find_field(*message_, field_name, false);
    return field && field->is_repeated();
}

bool Message_wrapper_base::exists(const QString& field_name) const {
    if (!message_) return false;
    const auto* field = detail::find_field(*message_, field_name, false);
    // HasField must not be called on a repeated field, so that test comes first.
    return field && !field->is_repeated() && message_->GetReflection()->HasField(*message_, field);
}

QVariant Message_wrapper_base::getHex(const QString& field_name, uint index) {
    if (!message_) return {};
    const auto* field = detail::readable_field(*message_, field_name, index);
    // String and bytes fields share one C++ type, so the declared type is tested. The bytes 0A FF
    // read as "0aff".
    if (!field || field->type() != FieldDescriptor::TYPE_BYTES) return {};
    return QString::fromLatin1(detail::bytes_value(*message_, *field, index).toHex());
}

void Message_wrapper_base::setHex(const QString& field_name, const QString& hex, uint index) {
    if (!message_) return;
    const auto* field = detail::find_field(*message_, field_name, false);
    if (!field || field->type() != FieldDescriptor::TYPE_BYTES) return;
    const auto bytes = detail::from_hex(hex);
    if (bytes) detail::set_scalar(*message_, *field, QVariant(*bytes), index);
}

} // namespace tavin::gui::pb
