#pragma once
// tavin::prj::model::View: a virtual view of a scene: the lens and pose it
// looks through, the camera that feeds it and the part of the scene it
// covers. A default view makes its own default camera, intrinsic and
// extrinsic.

#include <memory>

#include "tavin/prj/model/camera.h"
#include "tavin/prj/model/extrinsic.h"
#include "tavin/prj/model/image.h"
#include "tavin/prj/model/intrinsic.h"
#include "tavin/prj/model/uid.h"

namespace tavin::prj::model {

struct View {
    Uid uid = generate_uid();
    std::shared_ptr<Intrinsic> intrinsic = std::make_shared<Intrinsic>();
    std::shared_ptr<Extrinsic> extrinsic = std::make_shared<Extrinsic>();
    std::shared_ptr<Camera> camera = std::make_shared<Camera>();
    image::Plane image_plane;
};

// Uids when both are non-nil, else member-wise with links by identity.
bool operator==(const View& a, const View& b);

} // namespace tavin::prj::model
