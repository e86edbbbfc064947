#pragma once
// Field access by name through protobuf reflection, shared by the
// read-only and the read/write message wrappers. Do not include directly:
// use const_message_wrapper_base.h or message_wrapper_base.h.
//
// Nothing here throws on bad input: a missing field, an index past the
// end or a value of the wrong kind gives an invalid QVariant, 0 or false.

#include <optional>

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace google::protobuf {
class FieldDescriptor;
class Message;
} // namespace google::protobuf

namespace tavin::gui::pb::detail {

// The message's own field of that name, or, when `with_extensions`, an
// extension of the message's type known by that full name; null when none.
const google::protobuf::FieldDescriptor* find_field(const google::protobuf::Message& message, const QString& name,
                                                    bool with_extensions);

// The field of that name (own or extension) when the index names one of
// its values; null otherwise.
const google::protobuf::FieldDescriptor* readable_field(const google::protobuf::Message& message, const QString& name,
                                                        uint index);

// field_count of the field of that name (own or extension); 0 when none.
uint count_by_name(const google::protobuf::Message& message, const QString& name);

// Elements of a repeated field; 1 or 0 (presence) for a singular one.
uint field_count(const google::protobuf::Message& message, const google::protobuf::FieldDescriptor& field);

// Whether the index names a value: any index of a singular field, one below
// the size of a repeated one.
bool index_in_range(const google::protobuf::Message& message, const google::protobuf::FieldDescriptor& field,
                    uint index);

// The scalar value at the index (ignored for a singular field) as the
// QVariant of its type; invalid for a message field.
QVariant scalar_value(const google::protobuf::Message& message, const google::protobuf::FieldDescriptor& field,
                      uint index);

// The raw bytes of a string or bytes field at the index (ignored for a
// singular field); empty for an index past the end.
QByteArray bytes_value(const google::protobuf::Message& message, const google::protobuf::FieldDescriptor& field,
                       uint index);

// The bytes that hex text (either case, two digits a byte) spells; none for
// anything else.
std::optional<QByteArray> from_hex(const QString& hex);

// Stores the value, converted to the field's type, at an existing index (a
// singular field ignores it; a QByteArray goes into a bytes field as its
// raw bytes, any other value as its text in UTF-8); false when the value does not convert, an
// enum number is no value of its type, or the field holds messages.
bool set_scalar(google::protobuf::Message& message, const google::protobuf::FieldDescriptor& field,
                const QVariant& value, uint index);

// Appends the converted value to a repeated scalar field; false as set_scalar.
bool add_scalar(google::protobuf::Message& message, const google::protobuf::FieldDescriptor& field,
                const QVariant& value);

// The message's JSON text, "" when the conversion fails.
QString to_json(const google::protobuf::Message& message);

} // namespace tavin::gui::pb::detail
