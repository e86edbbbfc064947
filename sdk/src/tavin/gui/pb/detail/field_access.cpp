/*
 * Reads and writes protobuf fields as QVariants through reflection. Readers find a field by name,
 * check the index and then fetch the value by the field's C++ type. Both writers, set_scalar and
 * add_scalar, end in store, which converts the value first and touches the message only once it is
 * accepted, so a refused write leaves the message as it was. Strings and bytes share one C++ type
 * in protobuf and are told apart where the difference matters.
 */
#include "tavin/gui/pb/detail/field_access.h"

#include <optional>
#include <string>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include "tavin/pb/json.h"

namespace tavin::gui::pb::detail {
namespace {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;

// The value converted to the Qt type, when QVariant can convert it.
std::optional<QVariant> converted(const QVariant& value, int type) {
    // An invalid variant, which is how an undefined value arrives from QML, is refused instead of
    // becoming 0 or empty text.
    if (!value.isValid()) return std::nullopt;
    QVariant copy = value;
    // convert changes the variant in place, hence the copy. The text "12" converts to the integer
    // 12, while "abc" fails.
    if (!copy.convert(type)) return std::nullopt;
    return copy;
}

// The type a value must convert to before it is stored. Enums go by number, and UnknownType marks
// message fields, which store then rejects.
int qt_type_of(const FieldDescriptor& field) {
    switch (field.cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32:
    case FieldDescriptor::CPPTYPE_ENUM: return QMetaType::Int;
    case FieldDescriptor::CPPTYPE_INT64: return QMetaType::LongLong;
    case FieldDescriptor::CPPTYPE_UINT32: return QMetaType::UInt;
    case FieldDescriptor::CPPTYPE_UINT64: return QMetaType::ULongLong;
    case FieldDescriptor::CPPTYPE_DOUBLE: return QMetaType::Double;
    case FieldDescriptor::CPPTYPE_FLOAT: return QMetaType::Float;
    case FieldDescriptor::CPPTYPE_BOOL: return QMetaType::Bool;
    case FieldDescriptor::CPPTYPE_STRING: return QMetaType::QString;
    case FieldDescriptor::CPPTYPE_MESSAGE: break;
    }
    return QMetaType::UnknownType;
}

// Writes the value into the field: `index` set for a repeated element,
// empty to append (repeated) or to set (singular).
bool store(Message& message, const FieldDescriptor& field, const QVariant& value, std::optional<int> index) {
    const int type = qt_type_of(field);
    if (type == QMetaType::UnknownType) return false;
    const auto v = converted(value, type);
    if (!v) return false;
    const auto* reflection = message.GetReflection();
    const bool repeated = field.is_repeated();
    // A repeated field without an index grows by one element; with an index, that element is
    // overwritten. For a singular field `i` is not used.
    const bool append = repeated && !index;
    const int i = index.value_or(0);
// Reflection has separately named methods for each type, so the macro pastes the name together:
// Int32 gives AddInt32, SetRepeatedInt32 and SetInt32. The expression is written three times, but
// one branch runs, so it is evaluated once.
#define TAVIN_STORE(Kind, expression)                                        \
    do {                                                                     \
        if (append)                                                          \
            reflection->Add##Kind(&message, &field, expression);             \
        else if (repeated)                                                   \
            reflection->SetRepeated##Kind(&message, &field, i, expression);  \
        else                                                                 \
            reflection->Set##Kind(&message, &field, expression);             \
    } while (false)
    switch (field.cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32: TAVIN_STORE(Int32, v->toInt()); break;
    case FieldDescriptor::CPPTYPE_INT64: TAVIN_STORE(Int64, v->toLongLong()); break;
    case FieldDescriptor::CPPTYPE_UINT32: TAVIN_STORE(UInt32, v->toUInt()); break;
    case FieldDescriptor::CPPTYPE_UINT64: TAVIN_STORE(UInt64, v->toULongLong()); break;
    case FieldDescriptor::CPPTYPE_DOUBLE: TAVIN_STORE(Double, v->toDouble()); break;
    case FieldDescriptor::CPPTYPE_FLOAT: TAVIN_STORE(Float, v->toFloat()); break;
    case FieldDescriptor::CPPTYPE_BOOL: TAVIN_STORE(Bool, v->toBool()); break;
    case FieldDescriptor::CPPTYPE_STRING:
        // Bytes given as bytes stay as they are: through text, bytes that are
        // no UTF-8 would turn into other, longer ones.
        if (field.type() == FieldDescriptor::TYPE_BYTES && value.userType() == QMetaType::QByteArray) {
            const QByteArray raw = value.toByteArray();
            TAVIN_STORE(String, std::string(raw.constData(), static_cast<std::size_t>(raw.size())));
        } else {
            TAVIN_STORE(String, v->toString().toStdString());
        }
        break;
    case FieldDescriptor::CPPTYPE_ENUM: {
        // A number outside the enum would land among the unknown fields.
        const int number = v->toInt();
        if (!field.enum_type()->FindValueByNumber(number)) return false;
        TAVIN_STORE(EnumValue, number);
        break;
    }
    case FieldDescriptor::CPPTYPE_MESSAGE: return false;
    }
#undef TAVIN_STORE
    return true;
}

} // namespace

const FieldDescriptor* find_field(const Message& message, const QString& name, bool with_extensions) {
    const std::string key = name.toStdString();
    // An own field wins over an extension of the same name.
    if (const auto* field = message.GetDescriptor()->FindFieldByName(key)) return field;
    if (with_extensions) return message.GetReflection()->FindKnownExtensionByName(key);
    return nullptr;
}

uint field_count(const Message& message, const FieldDescriptor& field) {
    const auto* reflection = message.GetReflection();
    if (field.is_repeated()) return static_cast<uint>(reflection->FieldSize(message, &field));
    // For a field without presence tracking, such as a plain proto3 int32, HasField is true only
    // when the value differs from the default, so one set to 0 counts as 0.
    return reflection->HasField(message, &field) ? 1 : 0;
}

bool index_in_range(const Message& message, const FieldDescriptor& field, uint index) {
    // With three elements the indices 0 to 2 pass, and an empty repeated field passes none. An
    // index that passes for a repeated field also fits an int, which the casts in the callers rely
    // on.
    return !field.is_repeated() || index < static_cast<uint>(message.GetReflection()->FieldSize(message, &field));
}

const FieldDescriptor* readable_field(const Message& message, const QString& name, uint index) {
    const auto* field = find_field(message, name, true);
    return field && index_in_range(message, *field, index) ? field : nullptr;
}

uint count_by_name(const Message& message, const QString& name) {
    const auto* field = find_field(message, name, true);
    return field ? field_count(message, *field) : 0;
}

QVariant scalar_value(const Message& message, const FieldDescriptor& field, uint index) {
    // Checked here because protobuf treats a bad index as a programming error and does not report
    // it to the caller. An unset singular field passes and reads as its default.
    if (!index_in_range(message, field, index)) return {};
    const auto* r = message.GetReflection();
    const bool repeated = field.is_repeated();
    const int i = static_cast<int>(index);
    switch (field.cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32:
        return QVariant(repeated ? r->GetRepeatedInt32(message, &field, i) : r->GetInt32(message, &field));
    case FieldDescriptor::CPPTYPE_INT64:
        // The cast picks a QVariant constructor: a 64-bit integer may be `long` on some platforms,
        // for which QVariant has none of its own.
        return QVariant(static_cast<qlonglong>(repeated ? r->GetRepeatedInt64(message, &field, i)
                                                        : r->GetInt64(message, &field)));
    case FieldDescriptor::CPPTYPE_UINT32:
        return QVariant(repeated ? r->GetRepeatedUInt32(message, &field, i) : r->GetUInt32(message, &field));
    case FieldDescriptor::CPPTYPE_UINT64:
        return QVariant(static_cast<qulonglong>(repeated ? r->GetRepeatedUInt64(message, &field, i)
                                                         : r->GetUInt64(message, &field)));
    case FieldDescriptor::CPPTYPE_DOUBLE:
        return QVariant(repeated ? r->GetRepeatedDouble(message, &field, i) : r->GetDouble(message, &field));
    case FieldDescriptor::CPPTYPE_FLOAT:
        return QVariant(repeated ? r->GetRepeatedFloat(message, &field, i) : r->GetFloat(message, &field));
    case FieldDescriptor::CPPTYPE_BOOL:
        return QVariant(repeated ? r->GetRepeatedBool(message, &field, i) : r->GetBool(message, &field));
    case FieldDescriptor::CPPTYPE_ENUM:
        // Read as a number, so a value the enum has no name for still comes through, although
        // store would refuse to write it.
        return QVariant(repeated ? r->GetRepeatedEnumValue(message, &field, i) : r->GetEnumValue(message, &field));
    // Bytes fields come this way too, and sequences that are not valid UTF-8 are replaced in the
    // text; bytes_value returns them unchanged.
    case FieldDescriptor::CPPTYPE_STRING: return QVariant(QString::fromUtf8(bytes_value(message, field, index)));
    case FieldDescriptor::CPPTYPE_MESSAGE: break;
    }
    return {};
}

bool set_scalar(Message& message, const FieldDescriptor& field, const QVariant& value, uint index) {
    if (!index_in_range(message, field, index)) return false;
    // The list is not extended here: an index equal to the size was refused above, and appending
    // is left to add_scalar. The empty optional makes store set a singular field.
    return store(message, field, value, field.is_repeated() ? std::optional<int>(static_cast<int>(index)) : std::nullopt);
}

bool add_scalar(Message& message, const FieldDescriptor& field, const QVariant& value) {
    // Without this check, store would take the missing index on a singular field as a plain set
    // and overwrite its value.
    if (!field.is_repeated()) return false;
    return store(message, field, value, std::nullopt);
}

QByteArray bytes_value(const Message& message, const FieldDescriptor& field, uint index) {
    // A field of another type also gives an empty array, so the caller cannot tell that from an
    // empty value.
    if (field.cpp_type() != FieldDescriptor::CPPTYPE_STRING || !index_in_range(message, field, index)) return {};
    const auto* r = message.GetReflection();
    // Reflection may return a reference to this string when the field is not held as a
    // std::string, so it must live until the bytes are copied out below.
    std::string scratch;
    const std::string& bytes = field.is_repeated()
                                   ? r->GetRepeatedStringReference(message, &field, static_cast<int>(index), &scratch)
                                   : r->GetStringReference(message, &field, &scratch);
    // Built from pointer and size, so zero bytes inside the value are kept.
    return QByteArray(bytes.data(), static_cast<int>(bytes.size()));
}

// "0aFF" gives the two bytes 0A and FF, "abc" is refused for its odd length, and empty text gives
// an empty array, not nullopt.
std::optional<QByteArray> from_hex(const QString& hex) {
    if (hex.size() % 2 != 0) return std::nullopt;
    // Each digit is checked first because QByteArray::fromHex skips characters that are not hex
    // and would return fewer bytes instead of failing.
    for (const QChar c : hex)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return std::nullopt;
    // Nothing is lost in Latin-1, as only ASCII digits and letters get this far.
    return QByteArray::fromHex(hex.toLatin1());
}

QString to_json(const Message& message) { return QString::fromStdString(::tavin::pb::to_json_string(message)); }

} // namespace tavin::gui::pb::detail
