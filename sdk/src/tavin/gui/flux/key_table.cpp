/*
 * Gives empty QML string properties their own names: a bare "property string play" reads "play"
 * after completion.
 */
#include "tavin/gui/flux/key_table.h"

#include <QMetaProperty>
#include <QVariant>

namespace tavin::gui::flux {

Key_table::Key_table(QObject* parent) : QObject(parent) {}

Key_table::~Key_table() = default;

void Key_table::componentComplete() {
    const QMetaObject* meta = metaObject();
    // Starting past the C++ properties leaves objectName alone, which would otherwise be filled in
    // too.
    for (int i = staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        QMetaProperty property = meta->property(i);
        if (property.userType() != QMetaType::QString || !property.isWritable()) continue;
        if (!property.read(this).toString().isEmpty()) continue;
        property.write(this, QString::fromLatin1(property.name()));
    }
}

} // namespace tavin::gui::flux
