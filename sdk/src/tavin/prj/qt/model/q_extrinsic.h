#pragma once
// tavin::prj::qt::model::QExtrinsic: the QML object ("Extrinsic") over one
// shared extrinsic node: where a camera or view sits and how it is turned.
// It caches nothing: reads convert from the node, setters write into it and
// signal, without comparing, whether only per-frame values changed
// (t_dynamic true) or the scene must rebuild (false). Every property signal
// but metadataChanged is forwarded to `changed`. GUI thread only.

#include <memory>

#include <QByteArray>
#include <QObject>
#include <QVariant>
#include <QVector3D>

#include "tavin/prj/model/extrinsic.h"

namespace tavin::prj::qt::model {

class QExtrinsic : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVector3D position READ getPosition WRITE setPosition NOTIFY positionChanged)
    Q_PROPERTY(QVariant orientation READ getOrientation WRITE setOrientation NOTIFY orientationChanged)
    Q_PROPERTY(QVariant metadata READ getMetadata WRITE setMetadata NOTIFY metadataChanged)
    Q_PROPERTY(bool isOrientationDynamic READ isOrientationDynamic)
    Q_PROPERTY(bool isPositionDynamic READ isPositionDynamic)
    Q_PROPERTY(QByteArray uid READ getUid CONSTANT)
public:
    using node_type = ::tavin::prj::model::Extrinsic;

    // Shares the node; throws Invalid_pointer for none.
    QExtrinsic(std::shared_ptr<node_type> t_node, QObject* parent);
    // A fresh node with the model's defaults (QML's constructor).
    explicit QExtrinsic(QObject* parent = nullptr);
    ~QExtrinsic() override;

    const std::shared_ptr<node_type>& getModel() const { return m_node; }

    QVector3D getPosition() const;
    // Euler angles as a QEuler, a matrix as a QMatrix4x4 (row 4 and column
    // 4 zero), a quaternion as a QQuaternion.
    QVariant getOrientation() const;
    QVariant getMetadata() const;
    bool isOrientationDynamic() const;
    bool isPositionDynamic() const;
    // The 16 uid bytes as they are.
    Q_INVOKABLE QByteArray getUid() const;

Q_SIGNALS:
    void positionChanged(bool t_dynamic = true);
    void orientationChanged(bool t_dynamic = true);
    void metadataChanged();
    void changed(bool t_dynamic = true);

public Q_SLOTS:
    void setPosition(const QVector3D& t_vector);
    // Takes a QEuler, a QMatrix4x4 (its upper-left 3×3) or a QQuaternion,
    // tried in that order; anything else is ignored.
    void setOrientation(const QVariant& t_variant);
    // Takes a metadata::QExtrinsic value only.
    void setMetadata(const QVariant& t_metadata);

private Q_SLOTS:
    void emitExtrinsicChanged(bool t_dynamic = true);

private:
    std::shared_ptr<node_type> m_node;
};

} // namespace tavin::prj::qt::model
