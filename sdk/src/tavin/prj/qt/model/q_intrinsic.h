#pragma once
// tavin::prj::qt::model::QIntrinsic: the QML object ("Intrinsic") over one
// shared intrinsic node: projection, field of view, distortion, offset and
// shear of a lens. Like QExtrinsic it caches nothing and every setter
// writes and signals t_dynamic; every property signal but metadataChanged
// is forwarded to `changed`. GUI thread only.

#include <memory>

#include <QByteArray>
#include <QObject>
#include <QVariant>

#include "tavin/prj/model/intrinsic.h"
#include "tavin/prj/qt/model/image.h"
#include "tavin/prj/qt/model/optic.h"

namespace tavin::prj::qt::model {

class QIntrinsic : public QObject {
    Q_OBJECT
    Q_PROPERTY(tavin::prj::qt::model::optic::QProjection projection READ getProjection WRITE setProjection NOTIFY
                   projectionChanged)
    Q_PROPERTY(tavin::prj::qt::model::optic::QFieldOfView fov READ getFov WRITE setFov NOTIFY fovChanged)
    Q_PROPERTY(QVariant distortion READ getDistortion WRITE setDistortion NOTIFY distortionChanged)
    Q_PROPERTY(tavin::prj::qt::model::image::QOffset offset READ getOffset WRITE setOffset NOTIFY offsetChanged)
    Q_PROPERTY(tavin::prj::qt::model::image::QShear shear READ getShear WRITE setShear NOTIFY shearChanged)
    Q_PROPERTY(QVariant metadata READ getMetadata WRITE setMetadata NOTIFY metadataChanged)
    Q_PROPERTY(QByteArray uid READ getUid CONSTANT)
public:
    using node_type = ::tavin::prj::model::Intrinsic;
    using qprojection_type = optic::QProjection;
    using qfov_type = optic::QFieldOfView;
    using qoffset_type = image::QOffset;
    using qshear_type = image::QShear;

    // Shares the node; throws Invalid_pointer for none.
    QIntrinsic(std::shared_ptr<node_type> t_node, QObject* parent);
    // A fresh node with the model's defaults (QML's constructor).
    explicit QIntrinsic(QObject* parent = nullptr);
    ~QIntrinsic() override;

    const std::shared_ptr<node_type>& getModel() const { return m_node; }

    qprojection_type getProjection() const;
    qfov_type getFov() const;
    // A QPanotools value, or invalid when the node has no distortion.
    QVariant getDistortion() const;
    qoffset_type getOffset() const;
    qshear_type getShear() const;
    QVariant getMetadata() const;
    Q_INVOKABLE QByteArray getUid() const;

Q_SIGNALS:
    void projectionChanged(bool t_dynamic);
    void fovChanged(bool t_dynamic);
    void distortionChanged(bool t_dynamic);
    void offsetChanged(bool t_dynamic);
    void shearChanged(bool t_dynamic);
    void metadataChanged();
    void changed(bool t_dynamic);

public Q_SLOTS:
    void setProjection(tavin::prj::qt::model::optic::QProjection t_projection);
    // Value and ratio only: the node's dynamic flag stays.
    void setFov(const tavin::prj::qt::model::optic::QFieldOfView& t_fov);
    // Takes a QPanotools value; anything else, an invalid value included, is
    // ignored, so the distortion cannot be removed here.
    void setDistortion(const QVariant& t_distortion);
    // The whole value, its dynamic flag included.
    void setOffset(const tavin::prj::qt::model::image::QOffset& t_offset);
    void setShear(const tavin::prj::qt::model::image::QShear& t_shear);
    void setMetadata(const QVariant& t_metadata);

private Q_SLOTS:
    void emitInstrinsicChanged(bool t_dynamic);

private:
    std::shared_ptr<node_type> m_node;
};

} // namespace tavin::prj::qt::model
