#pragma once
// tavin::gui::pb::Const_message_wrapper_base: read-only access from QML to
// any protobuf message by field name, through reflection. Fields are found
// among the message's own, then among the extensions known for its type by
// full name ("tavin.pb.container.v1.coordinates.Time.coordinate").
// Sub-messages come back as new wrappers, children of this one; an unset
// singular sub-message reads as its type's empty default.
//
// Borrows the message, which must outlive the wrapper and its children.
// GUI thread only. No method reports an error: unknown names give
// undefined or 0.

#include <QObject>
#include <QString>
#include <QVariant>

namespace google::protobuf {
class Message;
} // namespace google::protobuf

namespace tavin::gui::pb {

class Const_message_wrapper_base : public QObject {
    Q_OBJECT
public:
    // Borrows the message (not null).
    explicit Const_message_wrapper_base(const google::protobuf::Message* message, QObject* parent = nullptr);
    ~Const_message_wrapper_base() override;

    // The message's JSON text; "" when it cannot be converted.
    Q_INVOKABLE QString toJson() const;
    // Elements of a repeated field, presence (1 or 0) of a singular one, 0
    // for an unknown name.
    Q_INVOKABLE uint count(const QString& field_name) const;
    // The value at the index (ignored for a singular field); undefined for an
    // unknown name or an index past the end.
    Q_INVOKABLE QVariant get(const QString& field_name, uint index) const;
    Q_INVOKABLE QVariant get(const QString& field_name) const { return get(field_name, 0); }

    const google::protobuf::Message* message() const noexcept { return message_; }

private:
    const google::protobuf::Message* message_;
};

} // namespace tavin::gui::pb
