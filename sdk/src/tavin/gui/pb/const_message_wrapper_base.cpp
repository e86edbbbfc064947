/*
 * Answers QML's reads of a protobuf message by field name, using the shared helpers in detail for
 * lookup and scalar conversion. What this class adds is the sub-message case, where get wraps the
 * nested message in a new object of the same class.
 */
#include "tavin/gui/pb/const_message_wrapper_base.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include "tavin/gui/pb/detail/field_access.h"

namespace tavin::gui::pb {

Const_message_wrapper_base::Const_message_wrapper_base(const google::protobuf::Message* message, QObject* parent)
    : QObject(parent), message_(message) {}

Const_message_wrapper_base::~Const_message_wrapper_base() = default;

QString Const_message_wrapper_base::toJson() const { return detail::to_json(*message_); }

uint Const_message_wrapper_base::count(const QString& field_name) const {
    return detail::count_by_name(*message_, field_name);
}

QVariant Const_message_wrapper_base::get(const QString& field_name, uint index) const {
    // Checks the name and the index together, so the reflection calls below get an index that
    // exists.
    const auto* field = detail::readable_field(*message_, field_name, index);
    if (!field) return {};
    if (field->cpp_type() != google::protobuf::FieldDescriptor::CPPTYPE_MESSAGE)
        return detail::scalar_value(*message_, *field, index);
    // An unset singular sub-message reads as the type's default instance.
    const auto* reflection = message_->GetReflection();
    const auto& sub = field->is_repeated()
                          ? reflection->GetRepeatedMessage(*message_, field, static_cast<int>(index))
                          : reflection->GetMessage(*message_, field);
    // The new wrapper points into message_ itself, without copying. Being a child, it is deleted
    // with this one at the latest; the const_cast is needed because a QObject parent cannot be
    // const.
    auto* wrapper = new Const_message_wrapper_base(&sub, const_cast<Const_message_wrapper_base*>(this));
    return QVariant::fromValue(wrapper);
}

} // namespace tavin::gui::pb
