// The QML tests of the module "org.tavin.prj": a Quick Test main, because
// the module is registered by a direct call (as the application does), not
// loaded as a plug-in that qmltestrunner could import. The engine gets a
// probe for what only C++ can see: meta-type ids and QVariant equality.

#include <QMetaType>
#include <QQmlContext>
#include <QQmlEngine>
#include <QVariant>
#include <QtQuickTest>

#include "tavin/prj/qt/q_projection_qml_plugin.h"

extern "C" QObject* qt_plugin_instance();

namespace {

class Probe : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE int typeId(const QString& name) const { return QMetaType::type(name.toLatin1().constData()); }
    Q_INVOKABLE bool equal(const QVariant& a, const QVariant& b) const { return a == b; }
    Q_INVOKABLE QString typeName(const QVariant& value) const { return QString::fromLatin1(value.typeName()); }
    // The exported instance function: one plug-in object, made on first call.
    Q_INVOKABLE QString pluginInstances() const
    {
        QObject* first = qt_plugin_instance();
        QObject* second = qt_plugin_instance();
        return QString::fromLatin1(first->metaObject()->className()) + (first == second ? " once" : " twice");
    }
};

class Setup : public QObject {
    Q_OBJECT
public Q_SLOTS:
    // Any URI registers the module under "org.tavin.prj" 1.0.
    void applicationAvailable() { tavin::prj::qt::QProjectionQmlPlugin().registerTypes(""); }
    void qmlEngineAvailable(QQmlEngine* engine) { engine->rootContext()->setContextProperty("probe", &probe_); }

private:
    Probe probe_;
};

} // namespace

QUICK_TEST_MAIN_WITH_SETUP(tavin_prj_qt_quick, Setup)

#include "main.moc"
