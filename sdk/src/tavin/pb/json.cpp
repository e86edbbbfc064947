#include "tavin/pb/json.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <iostream>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <jansson.h>

#include "tavin/pb/detail/json_tree.h"
#include "tavin/util/base64.h"

namespace tavin::pb {

namespace {

using detail::Json_kind;
using detail::Json_tree;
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

// ---- Writing ----
//
// The text is laid out as the JSON library's dump without flags lays it
// out, without building a tree, in two passes over the message: the first
// measures the text and meets every failure, the second writes it into
// room of that size. So the output string is only touched on success and
// keeps its capacity from call to call.

// Counts the characters of a text.
struct Text_size {
    void put(char) noexcept { ++size; }
    void put(std::string_view text) noexcept { size += text.size(); }
    template <typename Fill>
    void fill(std::size_t count, Fill&&) noexcept {
        size += count;
    }

    std::size_t size = 0;
};

// Writes a text into room measured beforehand.
struct Text_room {
    void put(char c) noexcept { *at++ = c; }
    void put(std::string_view text) noexcept {
        std::memcpy(at, text.data(), text.size());
        at += text.size();
    }
    // Lets `fill` write `count` characters at once.
    template <typename Fill>
    void fill(std::size_t count, Fill&& write) noexcept {
        write(at);
        at += count;
    }

    char* at;
};

template <typename Out>
class Json_writer {
public:
    explicit Json_writer(Out& out) : out_(out) {}

    // False, writing nothing, for a message without descriptor or reflection.
    bool message(const Message& message) {
        const Reflection* r = message.GetReflection();
        if (!message.GetDescriptor() || !r) return false;
        std::vector<const FieldDescriptor*> fields;
        r->ListFields(message, &fields);
        out_.put('{');
        bool first = true;
        for (const FieldDescriptor* field : fields) {
            const int size = field->is_repeated() ? r->FieldSize(message, field) : -1;
            if (size == 0) continue;
            if (!first) out_.put(", ");
            first = false;
            out_.put('"');
            append_escaped(field->is_extension() ? field->full_name() : field->name());
            out_.put("\": ");
            if (size < 0) {
                value(message, field, -1);
                continue;
            }
            out_.put('[');
            for (int i = 0; i < size; ++i) {
                if (i > 0) out_.put(", ");
                value(message, field, i);
            }
            out_.put(']');
        }
        out_.put('}');
        return true;
    }

private:
    [[noreturn]] static void fail(const FieldDescriptor* field) { throw j2pb_error(field, "Fail to convert to json"); }

    // A singular field (index < 0) or one element of a repeated field.
    void value(const Message& message, const FieldDescriptor* field, int index) {
        const Reflection* r = message.GetReflection();
        const bool repeated = index >= 0;
        switch (field->cpp_type()) {
        case FieldDescriptor::CPPTYPE_INT32:
            integer(repeated ? r->GetRepeatedInt32(message, field, index) : r->GetInt32(message, field));
            break;
        case FieldDescriptor::CPPTYPE_UINT32:
            integer(repeated ? r->GetRepeatedUInt32(message, field, index) : r->GetUInt32(message, field));
            break;
        case FieldDescriptor::CPPTYPE_INT64:
            integer(repeated ? r->GetRepeatedInt64(message, field, index) : r->GetInt64(message, field));
            break;
        case FieldDescriptor::CPPTYPE_UINT64:
            // The 64 bits travel as a signed number: values from 2^63 up are negative.
            integer(static_cast<std::int64_t>(repeated ? r->GetRepeatedUInt64(message, field, index)
                                                       : r->GetUInt64(message, field)));
            break;
        case FieldDescriptor::CPPTYPE_FLOAT:
            real(repeated ? r->GetRepeatedFloat(message, field, index) : r->GetFloat(message, field), field);
            break;
        case FieldDescriptor::CPPTYPE_DOUBLE:
            real(repeated ? r->GetRepeatedDouble(message, field, index) : r->GetDouble(message, field), field);
            break;
        case FieldDescriptor::CPPTYPE_BOOL:
            out_.put((repeated ? r->GetRepeatedBool(message, field, index) : r->GetBool(message, field)) ? "true"
                                                                                                     : "false");
            break;
        case FieldDescriptor::CPPTYPE_ENUM:
            integer(repeated ? r->GetRepeatedEnumValue(message, field, index) : r->GetEnumValue(message, field));
            break;
        case FieldDescriptor::CPPTYPE_MESSAGE:
            if (!this->message(repeated ? r->GetRepeatedMessage(message, field, index) : r->GetMessage(message, field)))
                fail(field);
            break;
        case FieldDescriptor::CPPTYPE_STRING: {
            std::string scratch;
            const std::string& s = repeated ? r->GetRepeatedStringReference(message, field, index, &scratch)
                                            : r->GetStringReference(message, field, &scratch);
            if (field->type() == FieldDescriptor::TYPE_BYTES)
                base64(s);
            else
                text(s, field);
            break;
        }
        default: fail(field);
        }
    }

    void integer(std::int64_t value) {
        char buffer[24];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
        out_.put(std::string_view(buffer, end));
    }

    // Up to 17 significant digits, always with a point or an exponent, the
    // exponent without "+" and leading zeros. NaN and infinities have no
    // JSON form.
    void real(double value, const FieldDescriptor* field) {
        if (!std::isfinite(value)) fail(field);
        char buffer[40];
        char* end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 17).ptr;
        std::string_view digits(buffer, static_cast<std::size_t>(end - buffer));
        const auto exponent = digits.find('e');
        if (exponent == std::string_view::npos) {
            out_.put(digits);
            if (digits.find('.') == std::string_view::npos) out_.put(".0");
            return;
        }
        out_.put(digits.substr(0, exponent + 1));
        std::size_t i = exponent + 1;
        if (digits[i] == '-') out_.put('-');
        if (digits[i] == '-' || digits[i] == '+') ++i;
        while (i + 1 < digits.size() && digits[i] == '0') ++i;
        out_.put(digits.substr(i));
    }

    void base64(const std::string& bytes) {
        out_.put('"');
        out_.fill(util::base64_encoded_size(bytes.size()), [&bytes](char* at) { util::base64_encode(bytes, at); });
        out_.put('"');
    }

    // A text must be valid UTF-8 without zero bytes: peers would cut or
    // escape a zero byte, so such a text has no faithful form.
    void text(const std::string& s, const FieldDescriptor* field) {
        if (std::memchr(s.data(), '\0', s.size()) != nullptr || !append_escaped(s, true)) fail(field);
    }

    // Appends the quoted text with the escapes of the JSON library: the
    // quote, the backslash and control characters; the slash and UTF-8 as
    // they are. False when the text is not valid UTF-8.
    bool append_escaped(std::string_view s, bool quoted = false) {
        if (quoted) out_.put('"');
        const char* p = s.data();
        const char* const end = p + s.size();
        while (p != end) {
            const char* run = p;
            while (p != end && static_cast<unsigned char>(*p) >= 0x20 && static_cast<unsigned char>(*p) < 0x80 &&
                   *p != '"' && *p != '\\')
                ++p;
            out_.put(std::string_view(run, p));
            if (p == end) break;
            const auto c = static_cast<unsigned char>(*p);
            if (c >= 0x80) {
                const std::size_t length = detail::utf8_sequence_length(p, end);
                if (length == 0) return false;
                out_.put(std::string_view(p, length));
                p += length;
                continue;
            }
            ++p;
            switch (c) {
            case '"': out_.put("\\\""); break;
            case '\\': out_.put("\\\\"); break;
            case '\b': out_.put("\\b"); break;
            case '\f': out_.put("\\f"); break;
            case '\n': out_.put("\\n"); break;
            case '\r': out_.put("\\r"); break;
            case '\t': out_.put("\\t"); break;
            default: {
                static constexpr char hex[] = "0123456789ABCDEF";
                const char escape[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
                out_.put(std::string_view(escape, sizeof escape));
            }
            }
        }
        if (quoted) out_.put('"');
        return true;
    }

    Out& out_;
};

// Replaces json with the text of the message, or with nothing for a
// message without descriptor or reflection; throws, leaving json as it
// was, when a value has no JSON form.
void message_to_json_text(const Message& message, std::string& json) {
    Text_size size;
    if (!Json_writer<Text_size>(size).message(message)) {
        json.clear();
        return;
    }
    json.resize(size.size);
    Text_room room{json.data()};
    Json_writer<Text_room>(room).message(message);
}

// ---- Reading ----

const char* kind_name(Json_kind kind) {
    switch (kind) {
    case Json_kind::object: return "object";
    case Json_kind::array: return "array";
    case Json_kind::string: return "string";
    case Json_kind::integer: return "integer";
    case Json_kind::real: return "real";
    case Json_kind::true_value: return "true";
    case Json_kind::false_value: return "false";
    case Json_kind::null: return "null";
    }
    return "unknown";
}

[[noreturn]] void unpack_failed(const FieldDescriptor* field, const char* expected, Json_kind found) {
    throw j2pb_error(field, std::string("Failed to unpack: Expected ") + expected + ", got " + kind_name(found));
}

std::int64_t unpack_integer(const detail::Json_node& value, const FieldDescriptor* field) {
    if (value.kind != Json_kind::integer) unpack_failed(field, "integer", value.kind);
    return value.integer;
}

double unpack_number(const detail::Json_node& value, const FieldDescriptor* field) {
    if (value.kind == Json_kind::integer) return static_cast<double>(value.integer);
    if (value.kind != Json_kind::real) unpack_failed(field, "real or integer", value.kind);
    return value.real;
}

bool unpack_bool(const detail::Json_node& value, const FieldDescriptor* field) {
    if (value.kind != Json_kind::true_value && value.kind != Json_kind::false_value)
        unpack_failed(field, "true or false", value.kind);
    return value.kind == Json_kind::true_value;
}

// A JSON integer narrowed to a 32-bit field type; a value out of the
// field's range is refused rather than wrapped to its low 32 bits.
template <typename T>
T unpack_narrow(std::int64_t value, const FieldDescriptor* field) {
    if (value < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
        value > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
        throw j2pb_error(field, "Failed to unpack: Integer " + std::to_string(value) + " out of range for " +
                                    (field->cpp_type() == FieldDescriptor::CPPTYPE_ENUM ? "enum" : field->type_name()));
    return static_cast<T>(value);
}

// A number for a float field. A finite number that rounds to infinity as a
// float is refused: it would read as infinity, which has no JSON form to
// write back. Numbers just above the largest float round down to it.
float unpack_float(double value, const FieldDescriptor* field) {
    // Half a unit in the last place above the largest float: from here on
    // rounding to nearest gives infinity.
    constexpr double overflow = static_cast<double>(std::numeric_limits<float>::max()) + 0x1p103;
    if (std::isfinite(value) && std::fabs(value) >= overflow) {
        char digits[32];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        throw j2pb_error(field, "Failed to unpack: Real " + std::string(digits, end) + " out of range for float");
    }
    return static_cast<float>(value);
}

// Strict decoding: padding is accepted only as the end of the last group
// ("xx==" or "xxx="), so no character after a pad is silently dropped.
std::string decode_base64(std::string_view text) {
    std::string bytes;
    const auto decoded = util::base64_decode(text, bytes);
    if (decoded.bad_length) throw std::runtime_error("Invalid base64 data size");
    if (!decoded.ok()) throw std::runtime_error("Invalid hex data: " + std::string(text.substr(decoded.bad_group, 4)));
    return bytes;
}

void json_to_message(const Json_tree& tree, std::size_t index, Message& message);

// Sets a singular field, or appends one element to a repeated one.
void json_to_field(const Json_tree& tree, std::size_t index, Message& message, const FieldDescriptor* field) {
    const detail::Json_node& value = tree[index];
    const Reflection* r = message.GetReflection();
    const bool repeated = field->is_repeated();
    switch (field->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32: {
        auto v = unpack_narrow<std::int32_t>(unpack_integer(value, field), field);
        repeated ? r->AddInt32(&message, field, v) : r->SetInt32(&message, field, v);
        break;
    }
    case FieldDescriptor::CPPTYPE_UINT32: {
        auto v = unpack_narrow<std::uint32_t>(unpack_integer(value, field), field);
        repeated ? r->AddUInt32(&message, field, v) : r->SetUInt32(&message, field, v);
        break;
    }
    case FieldDescriptor::CPPTYPE_INT64: {
        std::int64_t v = unpack_integer(value, field);
        repeated ? r->AddInt64(&message, field, v) : r->SetInt64(&message, field, v);
        break;
    }
    case FieldDescriptor::CPPTYPE_UINT64: {
        auto v = static_cast<std::uint64_t>(unpack_integer(value, field));
        repeated ? r->AddUInt64(&message, field, v) : r->SetUInt64(&message, field, v);
        break;
    }
    case FieldDescriptor::CPPTYPE_FLOAT: {
        auto v = unpack_float(unpack_number(value, field), field);
        repeated ? r->AddFloat(&message, field, v) : r->SetFloat(&message, field, v);
        break;
    }
    case FieldDescriptor::CPPTYPE_DOUBLE: {
        double v = unpack_number(value, field);
        repeated ? r->AddDouble(&message, field, v) : r->SetDouble(&message, field, v);
        break;
    }
    case FieldDescriptor::CPPTYPE_BOOL: {
        bool v = unpack_bool(value, field);
        repeated ? r->AddBool(&message, field, v) : r->SetBool(&message, field, v);
        break;
    }
    case FieldDescriptor::CPPTYPE_ENUM: {
        const google::protobuf::EnumValueDescriptor* enum_value = nullptr;
        if (value.kind == Json_kind::integer)
            enum_value = field->enum_type()->FindValueByNumber(unpack_narrow<std::int32_t>(value.integer, field));
        else if (value.kind == Json_kind::string)
            enum_value = field->enum_type()->FindValueByName(std::string(value.text));
        else
            throw j2pb_error(field, "Not an integer or string");
        if (!enum_value) throw j2pb_error(field, "Enum value not found");
        repeated ? r->AddEnum(&message, field, enum_value) : r->SetEnum(&message, field, enum_value);
        break;
    }
    case FieldDescriptor::CPPTYPE_STRING: {
        if (value.kind != Json_kind::string) throw j2pb_error(field, "Not a string");
        std::string v = field->type() == FieldDescriptor::TYPE_BYTES ? decode_base64(value.text) : std::string(value.text);
        repeated ? r->AddString(&message, field, std::move(v)) : r->SetString(&message, field, std::move(v));
        break;
    }
    case FieldDescriptor::CPPTYPE_MESSAGE: {
        // Anything but an object is refused before the sub-message is made,
        // so a stray null or number cannot leave an empty message behind.
        if (value.kind != Json_kind::object) throw j2pb_error(field, "Not an object");
        Message* sub = repeated ? r->AddMessage(&message, field) : r->MutableMessage(&message, field);
        json_to_message(tree, index, *sub);
        break;
    }
    }
}

// Fills a message from a JSON object, member by member in document order.
void json_to_message(const Json_tree& tree, std::size_t index, Message& message) {
    const auto* descriptor = message.GetDescriptor();
    const Reflection* r = message.GetReflection();
    if (!descriptor || !r) throw j2pb_error("No descriptor or reflection");
    const detail::Json_node& object = tree[index];
    if (object.kind != Json_kind::object) return;
    std::size_t member = index + 1;
    for (std::size_t m = 0; m < object.count; ++m) {
        const std::string key(tree[member].text);
        const std::size_t value = member + 1;
        member = tree[value].end;
        const FieldDescriptor* field = descriptor->FindFieldByName(key);
        if (!field) field = r->FindKnownExtensionByName(key);
        if (!field) throw j2pb_error("Unknown field: " + key);
        if (!field->is_repeated()) {
            json_to_field(tree, value, message, field);
            continue;
        }
        if (tree[value].kind != Json_kind::array) throw j2pb_error(field, "Not array");
        for (std::size_t element = value + 1; element < tree[value].end; element = tree[element].end)
            json_to_field(tree, element, message, field);
    }
}

// Fills the tree from a value of the JSON library; its texts stay owned by
// the value.
void add_library_value(Json_tree& tree, json_t* value) {
    switch (json_typeof(value)) {
    case JSON_OBJECT: {
        const std::size_t index = tree.open(Json_kind::object);
        const char* key;
        json_t* member;
        json_object_foreach(value, key, member) {
            tree.add_string(key);
            add_library_value(tree, member);
        }
        tree.close(index, json_object_size(value));
        break;
    }
    case JSON_ARRAY: {
        const std::size_t index = tree.open(Json_kind::array);
        std::size_t position;
        json_t* element;
        json_array_foreach(value, position, element) add_library_value(tree, element);
        tree.close(index, json_array_size(value));
        break;
    }
    case JSON_STRING: tree.add_string(std::string_view(json_string_value(value), json_string_length(value))); break;
    case JSON_INTEGER: tree.add_integer(json_integer_value(value)); break;
    case JSON_REAL: tree.add_real(json_real_value(value)); break;
    case JSON_TRUE: tree.add(Json_kind::true_value); break;
    case JSON_FALSE: tree.add(Json_kind::false_value); break;
    case JSON_NULL: tree.add(Json_kind::null); break;
    }
}

void json_text_to_message(std::string_view text, Message& message) {
    Json_tree tree;
    Json_ptr root;
    // The few texts that the fast reader leaves over, and every malformed
    // one, go through the JSON library, which also words the error.
    if (!tree.parse(text)) {
        json_error_t error;
        root.reset(json_loadb(text.data(), text.size(), 0, &error));
        if (!root) throw j2pb_error(std::string("Load failed: ") + error.text);
        tree.clear();
        add_library_value(tree, root.get());
    }
    if (tree[0].kind == Json_kind::array) throw j2pb_error("Malformed JSON: not an object");
    json_to_message(tree, 0, message);
}

} // namespace

std::string to_json_string(const google::protobuf::Message& message) {
    std::string json;
    to_json(message, json);
    return json;
}

bool to_json(const google::protobuf::Message& message, std::string& json) {
    try {
        message_to_json_text(message, json);
        return true;
    } catch (const std::exception& e) {
        std::cout << "exception:" << e.what() << '\n' << std::flush;
        return false;
    }
}

bool from_json(const std::string& json, google::protobuf::Message& message) {
    try {
        json_text_to_message(json, message);
        return true;
    } catch (const std::exception& e) {
        std::cout << e.what() << '\n' << std::flush;
        return false;
    }
}

bool json_conversion_supported(std::uint64_t directions) noexcept { return (directions & ~(PB_TO_JSON | JSON_TO_PB)) == 0; }

} // namespace tavin::pb
