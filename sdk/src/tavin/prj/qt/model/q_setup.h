#pragma once
// tavin::prj::qt::model::QSetup: one whole projection setup in front of
// QML. It lists the scenes, views, cameras, intrinsics and extrinsics its
// scenes reach in five object list models, one QML object per distinct
// node (its Object_factory finds or makes them), publishes the setup's
// metadata and replaces its whole content from a protobuf setup.
//
// Made by the video controller, never by QML. GUI thread only.

#include <memory>

#include <QSharedPointer>
#include <QQuickItem>
#include <QVariant>

#include "tavin/ext0/qt/q_qml_object_list_model.h"
#include "tavin/prj/model/setup.h"

namespace tavin::pb::projection {
class Setup;
}

namespace tavin::prj::model {
struct Camera;
struct Extrinsic;
struct Intrinsic;
struct View;
} // namespace tavin::prj::model

namespace tavin::prj::qt::model {

class QCamera;
class QExtrinsic;
class QIntrinsic;
class QScene;
class QView;

class QSetup : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(tavin::ext0::qt::QQmlObjectListModelBase* scenes READ getScenes CONSTANT)
    Q_PROPERTY(tavin::ext0::qt::QQmlObjectListModelBase* views READ getViews CONSTANT)
    Q_PROPERTY(tavin::ext0::qt::QQmlObjectListModelBase* cameras READ getCameras CONSTANT)
    Q_PROPERTY(tavin::ext0::qt::QQmlObjectListModelBase* intrinsics READ getIntrinsics CONSTANT)
    Q_PROPERTY(tavin::ext0::qt::QQmlObjectListModelBase* extrinsics READ getExtrinsics CONSTANT)
    Q_PROPERTY(QVariant metadata READ getMetadata WRITE setMetadata NOTIFY metadataChanged)
public:
    template <typename T>
    struct List_model {
        QSetup* setup = nullptr;
        QSharedPointer<ext0::qt::QQmlObjectListModel<T>> model;
    };

    struct Setup_list_models {
        List_model<QScene> scenes;
        List_model<QView> views;
        List_model<QCamera> cameras;
        List_model<QIntrinsic> intrinsics;
        List_model<QExtrinsic> extrinsics;
    };

    // Hands out the QML object of a model node: the listed one whose node
    // is equal, else a new one (parent: the setup object), appended to its
    // list after its constructor got its own links from here. Never null
    // for a node; throws Invalid_pointer for none.
    class Object_factory {
    public:
        QView* get_view(const std::shared_ptr<::tavin::prj::model::View>& node);
        QCamera* get_camera(const std::shared_ptr<::tavin::prj::model::Camera>& node);
        QIntrinsic* get_intrinsic(const std::shared_ptr<::tavin::prj::model::Intrinsic>& node);
        QExtrinsic* get_extrinsic(const std::shared_ptr<::tavin::prj::model::Extrinsic>& node);

        QSetup* owner() const { return m_owner; }

    private:
        friend class QSetup;

        QSetup* m_owner = nullptr;
        Setup_list_models m_models;
    };

    // Throws Invalid_pointer for no setup.
    QSetup(const std::shared_ptr<::tavin::prj::model::Setup>& setup, QQuickItem* parent);
    ~QSetup() override;

    const std::shared_ptr<::tavin::prj::model::Setup>& getModel() const { return m_setup; }

    ext0::qt::QQmlObjectListModelBase* getScenes() const;
    ext0::qt::QQmlObjectListModelBase* getViews() const;
    ext0::qt::QQmlObjectListModelBase* getCameras() const;
    ext0::qt::QQmlObjectListModelBase* getIntrinsics() const;
    ext0::qt::QQmlObjectListModelBase* getExtrinsics() const;
    QVariant getMetadata() const;

    // Replaces the whole content. A failed conversion is logged and changes
    // nothing; it never reaches the caller (QML among them).
    Q_INVOKABLE void initialize(const tavin::pb::projection::Setup& setup);

Q_SIGNALS:
    void metadataChanged();
    void initialized();

public Q_SLOTS:
    void setMetadata(QVariant t_metadata);

private:
    void createScenes();

    std::shared_ptr<::tavin::prj::model::Setup> m_setup;
    Object_factory m_factory;
};

} // namespace tavin::prj::qt::model
