#pragma once
// tavin::prj::qt::QUidGenerator: new node uids for QML, in the form the
// setup message stores them: 16 raw bytes of a random (version 4) uid. The
// setup editor reaches it under the context name "quuid". GUI thread only.

#include <QByteArray>
#include <QObject>

namespace tavin::prj::qt {

class QUidGenerator : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    Q_INVOKABLE QByteArray generateQByteArray() const;
};

} // namespace tavin::prj::qt
