#pragma once
// tavin::gui::flux::Key_table: the QML type "KeyTable". Every string
// property declared in QML and left empty takes its own name as its value
// once the object is complete, so action names are written once.
// GUI thread only.

#include <QObject>
#include <QQmlParserStatus>

namespace tavin::gui::flux {

class Key_table : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
public:
    explicit Key_table(QObject* parent = nullptr);
    ~Key_table() override;

    void classBegin() override {}
    void componentComplete() override;
};

} // namespace tavin::gui::flux
