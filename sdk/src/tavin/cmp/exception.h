#pragma once
// Exceptions of the component framework, all under the namespace text
// "tavin::cmp".

#include <string>

#include "tavin/core/exception.h"

namespace tavin::cmp {

class Cmp_exception : public Exception {
public:
    explicit Cmp_exception(Text message) : Exception("tavin::cmp", std::move(message)) {}
};

// A compound message has no part under the key.
class Message_not_found : public Cmp_exception {
public:
    explicit Message_not_found(const std::string& key)
        : Cmp_exception(format(Text::format("No message found with key \"%s\"."), key)) {}
};

// A list of message type ids that is empty, repeats an id or mixes "any"
// with other ids.
class Bad_message_type_set : public Cmp_exception {
public:
    Bad_message_type_set() : Cmp_exception(Text::format("Message type set is not valid.")) {}
};

// An index above 0, or a value count other than 1, on a single property.
class Bad_property_type : public Cmp_exception {
public:
    Bad_property_type() : Cmp_exception(Text::format("Wrong property type.")) {}
};

// A value refused by a validator, inconsistent range bounds, or a key/value
// text form that cannot be written or read. Never carries the value itself,
// so secrets cannot leak through it.
class Bad_property_value : public Cmp_exception {
public:
    Bad_property_value() : Cmp_exception(Text::format("Property value is not valid.")) {}
};

// Range bounds of different or unsupported alternatives, or of another
// alternative than the property's value type.
class Bad_property_value_type : public Cmp_exception {
public:
    Bad_property_value_type() : Cmp_exception(Text::format("Wrong property value type.")) {}
};

// An allowed-value list that gets a value of another alternative or a
// duplicate, or that is empty where a choice is built.
class Bad_property_value_list : public Cmp_exception {
public:
    Bad_property_value_list() : Cmp_exception(Text::format("Property value list is not valid.")) {}
};

// A text that cannot be read as a value of the named type.
class Bad_property_value_storage_string : public Cmp_exception {
public:
    Bad_property_value_storage_string(const std::string& text, const std::string& type_display_name)
        : Cmp_exception(format(Text::format("\"%s\" is not a valid representation of a %s property value."),
                               text, type_display_name)) {}
};

// Throws Bad_property_value_list; used where a list of choices comes out
// empty.
[[noreturn]] void throw_bad_property_value_list();

} // namespace tavin::cmp
