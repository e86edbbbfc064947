#pragma once
// tavin::prj::qt::model::QCamera: the QML object ("Camera") over one
// shared camera node: its live image source, the query that finds that
// source, its image plane, metadata and the intrinsic and extrinsic
// objects it links. Every change of itself and of its linked objects is
// gathered into `changed` (t_dynamic false: rebuild; true: refresh).
//
// Linked objects it did not make are not owned; their destruction is
// watched, and the camera then links a private object around the node it
// shared with them and signals a rebuild. GUI thread only, except
// cameraDestroyed, which runs on the thread that destroys the source item.

#include <memory>

#include <QByteArray>
#include <QObject>
#include <QQuickItem>
#include <QString>
#include <QVariant>

#include "tavin/prj/model/camera.h"
#include "tavin/prj/qt/model/image.h"
#include "tavin/prj/qt/model/q_extrinsic.h"
#include "tavin/prj/qt/model/q_intrinsic.h"
#include "tavin/prj/qt/model/q_setup.h"

namespace tavin::prj::qt::model {

class QCamera : public QObject {
    Q_OBJECT
    Q_PROPERTY(tavin::prj::qt::model::QExtrinsic* extrinsic READ getExtrinsic WRITE setExtrinsic NOTIFY
                   extrinsicChanged)
    Q_PROPERTY(tavin::prj::qt::model::QIntrinsic* intrinsic READ getIntrinsic WRITE setIntrinsic NOTIFY
                   intrinsicChanged)
    Q_PROPERTY(QQuickItem* source READ getSource WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QString sourceQuery READ getSourceQuery)
    Q_PROPERTY(tavin::prj::qt::model::image::QPlane imageplane READ getImageplane WRITE setImageplane NOTIFY
                   imageplaneChanged)
    Q_PROPERTY(QVariant metadata READ getMetadata WRITE setMetadata NOTIFY metadataChanged)
    Q_PROPERTY(QByteArray uid READ getUid CONSTANT)
public:
    using node_type = ::tavin::prj::model::Camera;
    using qplane_type = image::QPlane;
    using qextrinsic_type = QExtrinsic;
    using qintrinsic_type = QIntrinsic;

    // Shares the node and makes private objects for its extrinsic, then its
    // intrinsic. Throws Invalid_pointer for no node or an empty link.
    QCamera(std::shared_ptr<node_type> t_node, QObject* parent);
    // A fresh camera node with the model's defaults (QML's constructor).
    explicit QCamera(QObject* parent = nullptr);
    // A camera of a loaded setup: its extrinsic and intrinsic come from the
    // setup's factory (shared, not owned), no source yet; the setup object
    // is the parent. Throws Invalid_pointer for no node or an empty link.
    QCamera(std::shared_ptr<node_type> t_node, QSetup::Object_factory& t_factory);
    ~QCamera() override;

    const std::shared_ptr<node_type>& getModel() const { return m_node; }

    QExtrinsic* getExtrinsic() const { return m_extrinsic; }
    QIntrinsic* getIntrinsic() const { return m_intrinsic; }
    QQuickItem* getSource() const { return m_source; }
    // The uri of an external imagery; empty for embedded or no imagery.
    QString getSourceQuery() const;
    qplane_type getImageplane() const;
    QVariant getMetadata() const;
    Q_INVOKABLE QByteArray getUid() const;

Q_SIGNALS:
    void metadataChanged();
    void imageplaneChanged(bool t_dynamic);
    void extrinsicChanged(bool t_dynamic);
    void intrinsicChanged(bool t_dynamic);
    void changed(bool t_dynamic);
    // Declared for the property; a new source reaches the renderers through
    // the rebuild that `changed` asks for.
    void sourceChanged(QQuickItem* source);

public Q_SLOTS:
    void setMetadata(const QVariant& t_metadata);
    // x, y, width and height; the node's dynamic flag stays.
    void setImageplane(const tavin::prj::qt::model::image::QPlane& t_plane);
    void setExtrinsic(tavin::prj::qt::model::QExtrinsic* t_extrinsic);
    void setIntrinsic(tavin::prj::qt::model::QIntrinsic* t_intrinsic);
    // Null or the current item are ignored: the source cannot be cleared.
    void setSource(QQuickItem* t_source);

private Q_SLOTS:
    void emitCameraChanged(bool t_dynamic);
    void cameraDestroyed(QObject* source);

private:
    void connectLinks();
    void linkDestroyed(QObject* object);

    std::shared_ptr<node_type> m_node;
    QExtrinsic* m_extrinsic = nullptr;
    QIntrinsic* m_intrinsic = nullptr;
    QQuickItem* m_source = nullptr;
};

} // namespace tavin::prj::qt::model
