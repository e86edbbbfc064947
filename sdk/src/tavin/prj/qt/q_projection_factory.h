#pragma once
// tavin::prj::qt::QProjectionFactory: the QML singleton "TvsProjection".
// Builds value types from plain numbers and converts between degrees and
// radians; only `fov`, `euler`, `degrees` and `rad` speak degrees. Keeps no
// state, checks nothing and never clamps or wraps an angle. GUI thread only.
//
// Signatures name their types in full: QML resolves them by those names.

#include <QObject>
#include <QVector3D>

#include "tavin/prj/qt/model/image.h"
#include "tavin/prj/qt/model/optic.h"
#include "tavin/prj/qt/model/spatial.h"

namespace tavin::prj::qt {

class QProjectionFactory : public QObject {
    Q_OBJECT
public:
    explicit QProjectionFactory(QObject* parent = nullptr);

public Q_SLOTS:
    // Narrowed to single precision: the type the extrinsic's position takes.
    QVector3D position(double t_x, double t_y, double t_z);
    tavin::prj::qt::model::image::QOffset offset(double t_x, double t_y);
    tavin::prj::qt::model::image::QShear shear(double t_x, double t_y);
    // An offset value, not a scale: it goes wherever an offset is taken.
    tavin::prj::qt::model::image::QOffset scale(double t_x, double t_y);
    tavin::prj::qt::model::image::QSize size(double t_x, double t_y);
    tavin::prj::qt::model::image::QPlane plane(double t_x, double t_y, double t_width, double t_height);
    // The field of view in degrees; the ratio as it is.
    tavin::prj::qt::model::optic::QFieldOfView fov(double t_hfov, double t_ratio);
    tavin::prj::qt::model::optic::distortion::QPanotools panotools(double t_a, double t_b, double t_c);
    // Angles in degrees, in the order roll, pitch, yaw.
    tavin::prj::qt::model::spatial::rotation::QEuler euler(tavin::prj::qt::model::spatial::rotation::QEulerOrder t_order,
                                                           double t_roll, double t_pitch, double t_yaw);
    double degrees(double t_rad);
    double rad(double t_degrees);
};

} // namespace tavin::prj::qt
