/*
 * Makes the C++ value types, enums and node classes known to Qt's meta-type system and then to
 * QML, all in one call. The value types come first, since properties and slots of the classes
 * registered after them carry these types. The classes share one module name and version, so a QML
 * document reaches them through a single import.
 */
#include "tavin/prj/qt/q_projection_qml_plugin.h"

#include <QMetaType>
#include <QQmlListProperty>
#include <QtQml>

#include "tavin/ext0/qt/q_qml_object_list_model_base.h"
#include "tavin/prj/qt/model/image.h"
#include "tavin/prj/qt/model/optic.h"
#include "tavin/prj/qt/model/q_camera.h"
#include "tavin/prj/qt/model/q_extrinsic.h"
#include "tavin/prj/qt/model/q_intrinsic.h"
#include "tavin/prj/qt/model/q_scene.h"
#include "tavin/prj/qt/model/q_view.h"
#include "tavin/prj/qt/model/spatial.h"
#include "tavin/prj/qt/q_projection_factory.h"

namespace tavin::prj::qt {

namespace {

constexpr const char* module_uri = "org.tavin.prj";
constexpr const char* only_enums = "Error: only enums";

// One factory per engine, owned by it.
QObject* provide_factory(QQmlEngine*, QJSEngine*) { return new QProjectionFactory(); }

} // namespace

void QProjectionQmlPlugin::registerTypes(const char*)
{
    namespace image = model::image;
    namespace optic = model::optic;
    namespace rotation = model::spatial::rotation;

    // Each call registers the type and adds the dotted name as an alias for it.
    qRegisterMetaType<image::QOffset>("org.tavin.prj.Offset");
    qRegisterMetaType<image::QShear>("org.tavin.prj.Shear");
    qRegisterMetaType<image::QScale>("org.tavin.prj.Scale");
    qRegisterMetaType<image::QProportion>("org.tavin.prj.Proportion");
    qRegisterMetaType<image::QPlane>("org.tavin.prj.Plane");
    qRegisterMetaType<image::QSize>("org.tavin.prj.Size");
    // Without a comparator, Qt 5 compares two variants of a custom type by address, so equal sizes
    // would count as different. The Euler angles below get one for the same reason.
    QMetaType::registerEqualsComparator<image::QSize>();
    qRegisterMetaType<rotation::QEuler>("org.tavin.prj.Euler");
    QMetaType::registerEqualsComparator<rotation::QEuler>();
    qRegisterMetaType<optic::QProjection>("org.tavin.prj.Projection");
    qRegisterMetaType<rotation::QEulerOrder>("org.tavin.prj.Order");
    qRegisterMetaType<optic::QFieldOfView>("org.tavin.prj.FieldOfView");
    qRegisterMetaType<optic::distortion::QPanotools>("org.tavin.prj.Panotools");
    // The name qmlRegisterType gives it later.
    qRegisterMetaType<QQmlListProperty<model::QView>>("QQmlListProperty<tavin::prj::qt::model::QView>");

    // These three are namespaces with enums, not classes: QML reads keys such as Order.RPY from
    // them, and an attempt to create one reports the text given.
    qmlRegisterUncreatableMetaObject(image::staticMetaObject, module_uri, 1, 0, "Proportion", only_enums);
    qmlRegisterUncreatableMetaObject(rotation::staticMetaObject, module_uri, 1, 0, "Order", only_enums);
    qmlRegisterUncreatableMetaObject(optic::staticMetaObject, module_uri, 1, 0, "Projection", only_enums);
    // QML must know this type to use the list properties that return it, but the lists themselves
    // come from C++.
    qmlRegisterUncreatableType<ext0::qt::QQmlObjectListModelBase>(module_uri, 1, 0, "ObjectListModel",
                                                                   "Error: cannot create QQmlObjectListModel");
    // Creatable types need a constructor that works without arguments, as QML makes the object
    // first and sets its properties afterwards.
    qmlRegisterType<model::QExtrinsic>(module_uri, 1, 0, "Extrinsic");
    qmlRegisterType<model::QIntrinsic>(module_uri, 1, 0, "Intrinsic");
    qmlRegisterType<model::QCamera>(module_uri, 1, 0, "Camera");
    qmlRegisterType<model::QView>(module_uri, 1, 0, "View");
    qmlRegisterType<model::QScene>(module_uri, 1, 0, "Scene");
    // The engine calls provide_factory when the singleton is first used, not here.
    qmlRegisterSingletonType<QProjectionFactory>(module_uri, 1, 0, "TvsProjection", provide_factory);
}

} // namespace tavin::prj::qt
