#pragma once
// tavin::gui::pb::Message_wrapper_base: read/write access from QML to a
// protobuf message by field name, through reflection. `get`, `count` and
// the one-argument `add` find fields among the message's own and the
// extensions known for its type by full name; `set` and the two-argument
// `add` only among its own. Sub-messages come back as new wrappers,
// children of this one, over the mutable sub-message: `get` of an unset
// singular one makes it present, so JavaScript builds nested messages by
// getting a field and setting fields on the result.
//
// The message may be absent (`hasMessage`): then `count` is 0, `get` and
// `add` give undefined, `set` changes nothing and `toJson` is "null".
// GUI thread only; no method reports an error.

#include <QObject>
#include <QString>
#include <QVariant>

namespace google::protobuf {
class Message;
} // namespace google::protobuf

namespace tavin::gui::pb {

class Message_wrapper_base : public QObject {
    Q_OBJECT
public:
    // Borrows the message, which may be null.
    explicit Message_wrapper_base(google::protobuf::Message* message = nullptr, QObject* parent = nullptr);
    ~Message_wrapper_base() override;

    // Attaches a new empty message; the base has none to make.
    Q_INVOKABLE virtual void create();
    Q_INVOKABLE bool hasMessage() const { return message_ != nullptr; }
    // Detaches the message.
    Q_INVOKABLE virtual void clear();
    Q_INVOKABLE QString toJson() const;
    Q_INVOKABLE uint count(const QString& field_name) const;
    Q_INVOKABLE QVariant get(const QString& field_name, uint index);
    Q_INVOKABLE QVariant get(const QString& field_name) { return get(field_name, 0); }
    // Replaces a singular value, or an existing element of a repeated field;
    // a value that does not convert to the field's type, an enum number that
    // is no value of its type, or a message field changes nothing.
    Q_INVOKABLE void set(const QString& field_name, const QVariant& value, uint index);
    Q_INVOKABLE void set(const QString& field_name, const QVariant& value) { set(field_name, value, 0); }
    // Appends a new element to a repeated message field and returns its
    // wrapper; undefined for any other field.
    Q_INVOKABLE QVariant add(const QString& field_name);
    // Appends the converted value to a repeated scalar field.
    Q_INVOKABLE void add(const QString& field_name, const QVariant& value);
    // Removes element `index` of a repeated own field; clears a singular one
    // (the index ignored). Wrappers asked from this one over a removed
    // element are left without a message.
    Q_INVOKABLE void remove(const QString& field_name, uint index);
    // Whether the own field of that name is repeated; false for none.
    Q_INVOKABLE bool is_repeated(const QString& field_name) const;
    // Whether the singular own field of that name is set; false for a
    // repeated field and for none.
    Q_INVOKABLE bool exists(const QString& field_name) const;
    // A bytes field as lowercase hex text, two digits per byte: lossless,
    // where `get` decodes the bytes as UTF-8. Undefined as for `get`.
    Q_INVOKABLE QVariant getHex(const QString& field_name, uint index);
    Q_INVOKABLE QVariant getHex(const QString& field_name) { return getHex(field_name, 0); }
    // Stores the bytes the hex text spells (either case) in a bytes field,
    // as `set` does; text that is no whole hex changes nothing.
    Q_INVOKABLE void setHex(const QString& field_name, const QString& hex, uint index);
    Q_INVOKABLE void setHex(const QString& field_name, const QString& hex) { setHex(field_name, hex, 0); }

    google::protobuf::Message* message() const noexcept { return message_; }

protected:
    // Points the wrapper at another message (or none); sub-message wrappers
    // made so far are left without a message.
    void attach(google::protobuf::Message* message) noexcept;

private:
    // Detaches the wrappers below this one whose message lies inside `gone`.
    void detach_inside(const google::protobuf::Message& gone);

    google::protobuf::Message* message_ = nullptr;
};

} // namespace tavin::gui::pb
