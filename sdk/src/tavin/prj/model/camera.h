#pragma once
// tavin::prj::model::Camera: a physical camera: its picture (imagery), its
// lens and pose, its photometric corrections and the part of the source
// texture its picture fills. A default camera makes its own default
// imagery, intrinsic and extrinsic; its photometric link is empty.

#include <memory>

#include <boost/optional.hpp>

#include "tavin/prj/model/extrinsic.h"
#include "tavin/prj/model/image.h"
#include "tavin/prj/model/imagery.h"
#include "tavin/prj/model/intrinsic.h"
#include "tavin/prj/model/metadata.h"
#include "tavin/prj/model/photometric.h"
#include "tavin/prj/model/uid.h"

namespace tavin::prj::model {

struct Camera {
    Uid uid = generate_uid();
    std::shared_ptr<Imagery> imagery = std::make_shared<Imagery>();
    boost::optional<Metadata> metadata;
    std::shared_ptr<Intrinsic> intrinsic = std::make_shared<Intrinsic>();
    std::shared_ptr<Extrinsic> extrinsic = std::make_shared<Extrinsic>();
    std::shared_ptr<Photometric> photometric;
    image::Plane image_plane;
};

// Uids when both are non-nil, else member-wise with links by identity.
bool operator==(const Camera& a, const Camera& b);

} // namespace tavin::prj::model
