#include "tavin/pb/json.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <exception>
#include <iostream>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <jansson.h>

#include "tavin/util/base64.h"

namespace tavin::pb {

namespace {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

// The converter's error: a plain text, or a field's short name, ": " and a
// text. The facade catches it and reports the text.
class j2pb_error : public std::exception {
public:
    explicit j2pb_error(std::string message) : message_(std::move(message)) {}
    j2pb_error(const FieldDescriptor* field, const std::string& text) : message_(field->name() + ": " + text) {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

struct Json_decref {
    void operator()(json_t* json) const noexcept { json_decref(json); }
};
using Json_ptr = std::unique_ptr<json_t, Json_decref>;

constexpr char base64_alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Value of each base64 character; -1 for padding, -2 for anything else.
constexpr auto base64_values = [] {
    std::array<signed char, 256> values{};
    values.fill(-2);
    for (int i = 0; i < 64; ++i) values[static_cast<unsigned char>(base64_alphabet[i])] = static_cast<signed char>(i);
    values['='] = -1;
    return values;
}();

int base64_value(char c) { return base64_values[static_cast<unsigned char>(c)]; }

// Strict decoding: padding is accepted only as the end of the last group
// ("xx==" or "xxx="), so no character after a pad is silently dropped.
std::string decode_base64(const char* text, std::size_t size) {
    std::string bytes;
    if (size == 0) return bytes;
    if (size % 4 != 0) throw std::runtime_error("Invalid base64 data size");
    bytes.resize(size / 4 * 3);
    char* out = bytes.data();
    for (std::size_t i = 0; i < size; i += 4) {
        const char* group = text + i;
        int v0 = base64_value(group[0]), v1 = base64_value(group[1]);
        int v2 = base64_value(group[2]), v3 = base64_value(group[3]);
        bool valid = v0 >= 0 && v1 >= 0 &&
                     (i + 4 == size ? (v2 >= 0 && v3 != -2) || (v2 == -1 && v3 == -1) : (v2 >= 0 && v3 >= 0));
        if (!valid) throw std::runtime_error("Invalid hex data: " + std::string(group, 4));
        std::uint32_t bits = (v0 << 18) | (v1 << 12) | ((v2 < 0 ? 0 : v2) << 6) | (v3 < 0 ? 0 : v3);
        *out++ = static_cast<char>((bits >> 16) & 0xff);
        if (v2 >= 0) *out++ = static_cast<char>((bits >> 8) & 0xff);
        if (v3 >= 0) *out++ = static_cast<char>(bits & 0xff);
    }
    bytes.resize(static_cast<std::size_t>(out - bytes.data()));
    return bytes;
}

Json_ptr message_to_json(const Message& message);

// The JSON value of a singular field (index < 0) or of one element of a
// repeated field.
Json_ptr field_to_json(const Message& message, const FieldDescriptor* field, int index) {
    const Reflection* r = message.GetReflection();
    bool repeated = index >= 0;
    Json_ptr value;
    switch (field->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32:
        value.reset(json_integer(repeated ? r->GetRepeatedInt32(message, field, index) : r->GetInt32(message, field)));
        break;
    case FieldDescriptor::CPPTYPE_UINT32:
        value.reset(
            json_integer(repeated ? r->GetRepeatedUInt32(message, field, index) : r->GetUInt32(message, field)));
        break;
    case FieldDescriptor::CPPTYPE_INT64:
        value.reset(json_integer(repeated ? r->GetRepeatedInt64(message, field, index) : r->GetInt64(message, field)));
        break;
    case FieldDescriptor::CPPTYPE_UINT64:
        // The 64 bits travel as a signed number: values from 2^63 up are negative.
        value.reset(json_integer(static_cast<json_int_t>(
            repeated ? r->GetRepeatedUInt64(message, field, index) : r->GetUInt64(message, field))));
        break;
    case FieldDescriptor::CPPTYPE_FLOAT:
        value.reset(json_real(repeated ? r->GetRepeatedFloat(message, field, index) : r->GetFloat(message, field)));
        break;
    case FieldDescriptor::CPPTYPE_DOUBLE:
        value.reset(json_real(repeated ? r->GetRepeatedDouble(message, field, index) : r->GetDouble(message, field)));
        break;
    case FieldDescriptor::CPPTYPE_BOOL:
        value.reset(json_boolean(repeated ? r->GetRepeatedBool(message, field, index) : r->GetBool(message, field)));
        break;
    case FieldDescriptor::CPPTYPE_ENUM:
        value.reset(json_integer(repeated ? r->GetRepeatedEnumValue(message, field, index)
                                          : r->GetEnumValue(message, field)));
        break;
    case FieldDescriptor::CPPTYPE_MESSAGE:
        value = message_to_json(repeated ? r->GetRepeatedMessage(message, field, index) : r->GetMessage(message, field));
        break;
    case FieldDescriptor::CPPTYPE_STRING: {
        std::string scratch;
        const std::string& s = repeated ? r->GetRepeatedStringReference(message, field, index, &scratch)
                                        : r->GetStringReference(message, field, &scratch);
        if (field->type() == FieldDescriptor::TYPE_BYTES) {
            std::string text = util::base64_encode(s);
            value.reset(json_stringn_nocheck(text.data(), text.size()));
        } else if (std::memchr(s.data(), '\0', s.size()) == nullptr) {
            // A zero byte would be cut or escaped by peers; such a text
            // has no faithful form and fails like invalid UTF-8 does.
            value.reset(json_stringn(s.data(), s.size()));
        }
        break;
    }
    }
    if (!value) throw j2pb_error(field, "Fail to convert to json");
    return value;
}

// The JSON object of a message; no value without descriptor or reflection.
Json_ptr message_to_json(const Message& message) {
    const auto* descriptor = message.GetDescriptor();
    const Reflection* r = message.GetReflection();
    if (!descriptor || !r) return nullptr;
    Json_ptr object(json_object());
    std::vector<const FieldDescriptor*> fields;
    r->ListFields(message, &fields);
    for (const FieldDescriptor* field : fields) {
        Json_ptr value;
        if (field->is_repeated()) {
            int size = r->FieldSize(message, field);
            if (size == 0) continue;
            value.reset(json_array());
            for (int i = 0; i < size; ++i) json_array_append_new(value.get(), field_to_json(message, field, i).release());
        } else {
            value = field_to_json(message, field, -1);
        }
        const std::string& key = field->is_extension() ? field->full_name() : field->name();
        json_object_set_new_nocheck(object.get(), key.c_str(), value.release());
    }
    return object;
}

int append_dump_chunk(const char* buffer, std::size_t size, void* data) {
    static_cast<std::string*>(data)->append(buffer, size);
    return 0;
}

std::string message_to_json_text(const Message& message) {
    std::string text;
    Json_ptr json = message_to_json(message);
    if (json) json_dump_callback(json.get(), append_dump_chunk, &text, 0);
    return text;
}

// Strict unpacking of one value with a jansson format ("I", "F" or "b").
template <typename T>
T unpack(json_t* value, const FieldDescriptor* field, const char* format) {
    T result{};
    json_error_t error;
    if (json_unpack_ex(value, &error, JSON_STRICT, format, &result) != 0)
        throw j2pb_error(field, std::string("Failed to unpack: ") + error.text);
    return result;
}

// A JSON integer narrowed to a 32-bit field type; a value out of the
// field's range is refused rather than wrapped to its low 32 bits.
template <typename T>
T unpack_narrow(json_int_t value, const FieldDescriptor* field) {
    if (value < static_cast<json_int_t>(std::numeric_limits<T>::min()) ||
        value > static_cast<json_int_t>(std::numeric_limits<T>::max()))
        throw j2pb_error(field, "Failed to unpack: Integer " + std::to_string(value) + " out of range for " +
                                    (field->cpp_type() == FieldDescriptor::CPPTYPE_ENUM ? "enum" : field->type_name()));
    return static_cast<T>(value);
}

void json_to_message(json_t* value, Message& message);

// Sets a singular field, or appends one element to a repeated one.
void json_to_field(json_t* value, Message& message, const FieldDescriptor* field) {
    const Reflection* r = message.GetReflection();
    bool repeated = field->is_repeated();
    switch (field->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32: {
        auto v = unpack_narrow<std::int32_t>(unpack<json_int_t>(value, field, "I"), field);
        repeated ? r->AddInt32(&message, field, v) : r->SetInt32(&message, field, v);
        break;
    }
    case FieldDescriptor::CPPTYPE_UINT32: {
        auto v = unpack_narrow<std::uint32_t>(unpack<json_int_t>(value, field, "I"), field);
        repeated ? r->AddUInt32(&message, field, v) : r->SetUInt32(&message, field, v);
        break;
    }
    case FieldDescriptor::CPPTYPE_INT64: {
        std::int64_t v = unpack<json_int_t>(value, field, "I");
        repeated ? r->AddInt64(&message, field, v) : r->SetInt64(&message, field, v);
        break;
    }
    case FieldDescriptor::CPPTYPE_UINT64: {
        auto v = static_cast<std::uint64_t>(unpack<json_int_t>(value, field, "I"));
        repeated ? r->AddUInt64(&message, field, v) : r->SetUInt64(&message, field, v);
        break;
    }
    case FieldDescriptor::CPPTYPE_FLOAT: {
        auto v = static_cast<float>(unpack<double>(value, field, "F"));
        repeated ? r->AddFloat(&message, field, v) : r->SetFloat(&message, field, v);
        break;
    }
    case FieldDescriptor::CPPTYPE_DOUBLE: {
        auto v = unpack<double>(value, field, "F");
        repeated ? r->AddDouble(&message, field, v) : r->SetDouble(&message, field, v);
        break;
    }
    case FieldDescriptor::CPPTYPE_BOOL: {
        bool v = unpack<int>(value, field, "b") != 0;
        repeated ? r->AddBool(&message, field, v) : r->SetBool(&message, field, v);
        break;
    }
    case FieldDescriptor::CPPTYPE_ENUM: {
        const google::protobuf::EnumValueDescriptor* enum_value = nullptr;
        if (json_is_integer(value))
            enum_value = field->enum_type()->FindValueByNumber(
                unpack_narrow<std::int32_t>(json_integer_value(value), field));
        else if (json_is_string(value))
            enum_value = field->enum_type()->FindValueByName(
                std::string(json_string_value(value), json_string_length(value)));
        else
            throw j2pb_error(field, "Not an integer or string");
        if (!enum_value) throw j2pb_error(field, "Enum value not found");
        repeated ? r->AddEnum(&message, field, enum_value) : r->SetEnum(&message, field, enum_value);
        break;
    }
    case FieldDescriptor::CPPTYPE_STRING: {
        if (!json_is_string(value)) throw j2pb_error(field, "Not a string");
        const char* text = json_string_value(value);
        std::size_t size = json_string_length(value);
        std::string v = field->type() == FieldDescriptor::TYPE_BYTES ? decode_base64(text, size)
                                                                       : std::string(text, size);
        repeated ? r->AddString(&message, field, std::move(v)) : r->SetString(&message, field, std::move(v));
        break;
    }
    case FieldDescriptor::CPPTYPE_MESSAGE: {
        // Anything but an object is refused before the sub-message is made,
        // so a stray null or number cannot leave an empty message behind.
        if (!json_is_object(value)) throw j2pb_error(field, "Not an object");
        Message* sub = repeated ? r->AddMessage(&message, field) : r->MutableMessage(&message, field);
        json_to_message(value, *sub);
        break;
    }
    }
}

// Fills a message from a JSON object, member by member in document order.
void json_to_message(json_t* value, Message& message) {
    const auto* descriptor = message.GetDescriptor();
    const Reflection* r = message.GetReflection();
    if (!descriptor || !r) throw j2pb_error("No descriptor or reflection");
    if (!json_is_object(value)) return;
    const char* key;
    json_t* member;
    json_object_foreach(value, key, member) {
        const FieldDescriptor* field = descriptor->FindFieldByName(key);
        if (!field) field = r->FindKnownExtensionByName(key);
        if (!field) throw j2pb_error(std::string("Unknown field: ") + key);
        if (field->is_repeated()) {
            if (!json_is_array(member)) throw j2pb_error(field, "Not array");
            std::size_t index;
            json_t* element;
            json_array_foreach(member, index, element) json_to_field(element, message, field);
        } else {
            json_to_field(member, message, field);
        }
    }
}

void json_text_to_message(const char* data, std::size_t size, Message& message) {
    json_error_t error;
    Json_ptr root(json_loadb(data, size, 0, &error));
    if (!root) throw j2pb_error(std::string("Load failed: ") + error.text);
    if (json_is_array(root.get())) throw j2pb_error("Malformed JSON: not an object");
    json_to_message(root.get(), message);
}

} // namespace

std::string to_json_string(const google::protobuf::Message& message) {
    std::string json;
    to_json(message, json);
    return json;
}

bool to_json(const google::protobuf::Message& message, std::string& json) {
    try {
        json = message_to_json_text(message);
        return true;
    } catch (const std::exception& e) {
        std::cout << "exception:" << e.what() << '\n' << std::flush;
        return false;
    }
}

bool from_json(const std::string& json, google::protobuf::Message& message) {
    try {
        json_text_to_message(json.data(), json.size(), message);
        return true;
    } catch (const std::exception& e) {
        std::cout << e.what() << '\n' << std::flush;
        return false;
    }
}

bool json_conversion_supported(std::uint64_t directions) noexcept { return (directions & ~(PB_TO_JSON | JSON_TO_PB)) == 0; }

} // namespace tavin::pb
