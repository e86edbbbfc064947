#pragma once
// tavin::prj::qt::model::QView: the QML object ("View") over one shared
// view node: the camera it shows, the intrinsic and extrinsic of its own
// projection and pose, and its image plane. It gathers every change of
// itself and of its linked camera, intrinsic and extrinsic into `changed`,
// which the scene turns into a rebuild (false) or a refresh (true).
//
// Linked objects it did not make are not owned; their destruction is
// watched, and the view then links a private object around the node it
// shared with them and signals a rebuild. GUI thread only.

#include <memory>

#include <QByteArray>
#include <QObject>

#include "tavin/prj/model/view.h"
#include "tavin/prj/qt/model/image.h"
#include "tavin/prj/qt/model/q_camera.h"
#include "tavin/prj/qt/model/q_extrinsic.h"
#include "tavin/prj/qt/model/q_intrinsic.h"
#include "tavin/prj/qt/model/q_setup.h"

namespace tavin::prj::qt::model {

class QView : public QObject {
    Q_OBJECT
    Q_PROPERTY(tavin::prj::qt::model::QCamera* camera READ getCamera WRITE setCamera NOTIFY cameraChanged)
    Q_PROPERTY(tavin::prj::qt::model::QIntrinsic* intrinsic READ getIntrinsic WRITE setIntrinsic NOTIFY
                   intrinsicChanged)
    Q_PROPERTY(tavin::prj::qt::model::QExtrinsic* extrinsic READ getExtrinsic WRITE setExtrinsic NOTIFY
                   extrinsicChanged)
    Q_PROPERTY(tavin::prj::qt::model::image::QPlane imageplane READ getImageplane WRITE setImageplane NOTIFY
                   imageplaneChanged)
    Q_PROPERTY(QByteArray uid READ getUid CONSTANT)
public:
    using node_type = ::tavin::prj::model::View;
    using qplane_type = image::QPlane;
    using qextrinsic_type = QExtrinsic;
    using qintrinsic_type = QIntrinsic;
    using qcamera_type = QCamera;

    // Shares the node and makes private objects for its camera, then its
    // intrinsic and extrinsic. Throws Invalid_pointer for no node or an
    // empty link (of the view or of its camera).
    QView(std::shared_ptr<node_type> t_node, QObject* parent);
    // A fresh view node with the model's defaults (QML's constructor).
    explicit QView(QObject* parent = nullptr);
    // A view of a loaded setup: its camera, intrinsic and extrinsic come
    // from the setup's factory (shared, not owned) and the node links their
    // nodes; the setup object is the parent. Throws Invalid_pointer for no
    // node or an empty link.
    QView(std::shared_ptr<node_type> t_node, QSetup::Object_factory& t_factory);
    ~QView() override;

    const std::shared_ptr<node_type>& getModel() const { return m_node; }

    QCamera* getCamera() const { return m_camera; }
    QIntrinsic* getIntrinsic() const { return m_intrinsic; }
    QExtrinsic* getExtrinsic() const { return m_extrinsic; }
    qplane_type getImageplane() const;

Q_SIGNALS:
    void imageplaneChanged(bool t_dynamic);
    void extrinsicChanged(bool t_dynamic);
    void intrinsicChanged(bool t_dynamic);
    void cameraChanged(bool t_dynamic);
    void changed(bool t_dynamic);

public Q_SLOTS:
    // x, y, width and height; the node's dynamic flag stays.
    void setImageplane(const tavin::prj::qt::model::image::QPlane& t_plane);
    void setExtrinsic(tavin::prj::qt::model::QExtrinsic* t_extrinsic);
    void setCamera(tavin::prj::qt::model::QCamera* t_camera);
    void setIntrinsic(tavin::prj::qt::model::QIntrinsic* t_intrinsic);
    QByteArray getUid() const;

private Q_SLOTS:
    void emitViewChanged(bool t_dynamic);

private:
    void connectLinks();
    void linkDestroyed(QObject* object);

    std::shared_ptr<node_type> m_node;
    QCamera* m_camera = nullptr;
    QIntrinsic* m_intrinsic = nullptr;
    QExtrinsic* m_extrinsic = nullptr;
};

} // namespace tavin::prj::qt::model
