/*
 * Checks the value types of the projection model against a table of rules: each row pairs a
 * sentence with a lambda that says whether it holds, and one loop at the end runs them in turn.
 * The rows move from default values through uids and the scene set to node equality and the member
 * order of Euler. A row builds the setups and nodes it changes itself, so rows do not depend on
 * each other; what they share are two views used as pointers, a nil uid, one metadata value and a
 * NaN.
 */
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "tavin/prj/model/setup.h"
#include "tavin/prj/model/view.h"

namespace tavin::prj::model {
namespace {

using spatial::rotation::Euler;
using spatial::rotation::Euler_order;

// Overwrites the uid a default scene generates for itself, so the caller decides how the scene is
// matched: a non-nil uid by that uid, a nil one by views and metadata.
Scene scene_with(Uid uid, View_set views, boost::optional<Metadata> metadata, double aspect_ratio)
{
    Scene scene;
    scene.uid = uid;
    scene.views = std::move(views);
    scene.metadata = std::move(metadata);
    scene.aspect_ratio = aspect_ratio;
    return scene;
}

TEST(ProjectionModel, Rules)
{
    const auto v1 = std::make_shared<View>();
    const auto v2 = std::make_shared<View>();
    // The argument true asks for the nil uid; without it a random one is made.
    const Uid nil = generate_uid(true);
    const Metadata meta{"front", "north gate"};
    const double nan = std::numeric_limits<double>::quiet_NaN();

    struct Case {
        const char* rule;
        std::function<bool()> holds;
    } cases[] = {
        // Defaults.
        {"plane defaults to the whole image",
         [] { return image::Plane{} == image::Plane{false, 0, 0, 1, 1}; }},
        {"version defaults to 1.0.0", [] { return Version{} == Version{1, 0, 0}; }},
        {"matrix defaults to the identity",
         [] { return spatial::rotation::Matrix{} == spatial::rotation::Matrix{1, 0, 0, 0, 1, 0, 0, 0, 1}; }},
        {"orientation defaults to the identity quaternion, not dynamic",
         [] {
             const spatial::Orientation o;
             // The index is tested first because boost::get throws when another alternative is
             // held. The quaternion stores its scalar last, so {0, 0, 0, 1} is no rotation.
             return o.rotation.which() == 2 && !o.dynamic &&
                    boost::get<spatial::rotation::Quaternion>(o.rotation) == spatial::rotation::Quaternion{0, 0, 0, 1};
         }},
        {"mask alternatives keep their index order",
         [] {
             // Code that switches on which() depends on these positions, so reordering the
             // alternatives breaks it. A default variant holds its first alternative, which is why
             // Mask{} is a Constant.
             return photometric::Mask(photometric::mask::Constant{}).which() == 0 &&
                    photometric::Mask(photometric::mask::Radial{}).which() == 1 &&
                    photometric::Mask(photometric::mask::Decay{}).which() == 2 &&
                    photometric::Mask(photometric::mask::Map{}).which() == 3 &&
                    boost::get<photometric::mask::Constant>(photometric::Mask{}).value == 1.0;
         }},
        {"vignetting correction defaults to radial zeros",
         [] {
             const photometric::Vignetting_correction v;
             return v.which() == 0 &&
                    boost::get<photometric::vignetting_correction::Radial>(v) == photometric::vignetting_correction::Radial{};
         }},
        {"imagery defaults to an extern source without a uri",
         [] { return Imagery{}.content.which() == 0 && boost::get<imagery::Extern>(Imagery{}.content).uri.empty(); }},
        {"a default intrinsic has no projection, no fov and no distortion",
         [] {
             const Intrinsic i;
             return i.projection == optic::Projection::NONE && i.fov == optic::Field_of_view{} && !i.distortion &&
                    !i.metadata;
         }},
        {"a default camera has an empty photometric link only",
         [] {
             const Camera c;
             return !c.photometric && c.imagery && c.intrinsic && c.extrinsic && c.image_plane == image::Plane{};
         }},
        {"a default view makes a default camera with its own links",
         [] {
             const View v;
             // The last term compares pointers: view and camera hold two separate intrinsic nodes,
             // so editing one leaves the other as it was.
             return v.intrinsic && v.extrinsic && v.camera && v.camera->intrinsic && v.camera->intrinsic != v.intrinsic;
         }},
        {"a default setup and scene get uids, scene aspect 1",
         [] {
             const model::Setup s;
             const Scene scene;
             return !s.uid.is_nil() && s.scenes.empty() && !scene.uid.is_nil() && scene.aspect_ratio == 1.0;
         }},
        // Uids.
        {"nil uid is 16 zero bytes",
         [] {
             const Uid u = generate_uid(true);
             return u.size() == 16 && u.is_nil();
         }},
        {"new uids differ and are version 4",
         [] {
             const Uid a = generate_uid(), b = generate_uid();
             // The version is the high half of byte 6 and the variant the top two bits of byte 8.
             // A byte 0x4A masked with 0xF0 gives 0x40, and 0x9F masked with 0xC0 gives 0x80.
             return a != b && (a.data[6] & 0xF0) == 0x40 && (a.data[8] & 0xC0) == 0x80 && (b.data[6] & 0xF0) == 0x40 &&
                    (b.data[8] & 0xC0) == 0x80;
         }},
        // Scene set.
        {"a scene with a present non-nil uid is not inserted again",
         [&] {
             model::Setup s;
             const Uid id = generate_uid();
             s.scenes.insert(scene_with(id, {v1}, meta, 1.0));
             // Views, metadata and aspect all differ here, yet the uid alone gets the scene
             // refused. The set keeps the first scene, hence the check for v1.
             const bool again = s.scenes.insert(scene_with(id, {v2}, boost::none, 2.0)).second;
             return !again && s.scenes.size() == 1 && s.scenes.begin()->views.contains(v1);
         }},
        {"nil-uid scenes with the same views (any order) and metadata are one, whatever the aspect",
         [&] {
             model::Setup s;
             s.scenes.insert(scene_with(nil, {v1, v2}, meta, 1.0));
             s.scenes.insert(scene_with(nil, {v2, v1}, meta, 0.5));
             return s.scenes.size() == 1;
         }},
        {"nil-uid scenes differing in metadata are two, absent first",
         [&] {
             const auto without = scene_with(nil, {v1}, boost::none, 1.0);
             const auto with = scene_with(nil, {v1}, meta, 1.0);
             // Both directions of < are tried, since an ordered set would treat two scenes as one
             // if neither came before the other.
             return without < with && !(with < without) && !(without == with);
         }},
        {"a scene keeps its views in the order added, each once",
         [&] {
             View_set views{v2, v1, v2};
             // The second v2 is dropped, leaving v2, v1. The order of the terms matters, because
             // erase changes the set: once v2 is gone, v1 is first.
             return views.size() == 2 && *views.begin() == v2 && *std::next(views.begin()) == v1 &&
                    !views.insert(v1) && views.erase(v2) && *views.begin() == v1;
         }},
        // Node equality.
        {"intrinsics with different non-nil uids are unequal though alike",
         [] {
             const Intrinsic a, b;
             return !(a == b);
         }},
        {"an intrinsic with a nil uid equals its alike",
         [&] {
             Intrinsic a;
             Intrinsic b = a;
             // The copy also took over a's uid, which would settle the comparison at once. Making
             // one side nil is enough to let the members decide.
             b.uid = nil;
             return a == b;
         }},
        {"an intrinsic with a nil uid differs from one differing in a member",
         [&] {
             Intrinsic a;
             Intrinsic b = a;
             b.uid = nil;
             b.fov.ratio = 0.75;
             return !(a == b);
         }},
        {"NaN members are never equal",
         [&] {
             Intrinsic a;
             // Without the nil uid, a and its copy would share a uid and be equal before the NaN
             // was looked at.
             a.uid = nil;
             a.fov.value = nan;
             const Intrinsic b = a;
             return !(a == b);
         }},
        {"views compare links by identity",
         [&] {
             View a;
             a.uid = nil;
             View b = a;
             const bool same = a == b;
             // The new camera is a copy with the same uid and members, so the two cameras are
             // equal as nodes. The views still differ because the pointers do.
             b.camera = std::make_shared<Camera>(*a.camera);
             return same && !(a == b);
         }},
        {"same non-nil uids are equal whatever the members",
         [] {
             Extrinsic a;
             Extrinsic b;
             b.uid = a.uid;
             b.position.x = 3;
             return a == b;
         }},
        // Euler member order.
        {"Euler holds yaw, roll, pitch in that order",
         [] {
             // Brace initialization follows declaration order, so 0.1 lands in yaw, 0.2 in roll
             // and 0.3 in pitch. Swapping members would silently change the meaning of such
             // initializers.
             const Euler e{Euler_order::YPR, 0.1, 0.2, 0.3};
             return e.yaw == 0.1 && e.roll == 0.2 && e.pitch == 0.3 && offsetof(Euler, yaw) < offsetof(Euler, roll) &&
                    offsetof(Euler, roll) < offsetof(Euler, pitch);
         }},
        {"Euler order names alias", [] { return Euler_order::ZYX == Euler_order::YPR && int(Euler_order::YXZ) == 2; }},
    };
    for (const auto& c : cases) {
        // Names the rule in a failure message, which would otherwise show just c.holds().
        // EXPECT_TRUE lets the remaining rows run.
        SCOPED_TRACE(c.rule);
        EXPECT_TRUE(c.holds());
    }
}

} // namespace
} // namespace tavin::prj::model
