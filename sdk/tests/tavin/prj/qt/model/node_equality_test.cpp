// The equality by which a setup's object factory matches nodes.

#include <cmath>
#include <functional>

#include <gmock/gmock.h>

#include "tavin/prj/qt/model/node_equality.h"

namespace {

namespace node = tavin::prj::model;
using tavin::prj::qt::model::equal_nodes;

// One row of a table: `change` edits either node once run_cases has prepared the pair, and `equal`
// is the answer expected from equal_nodes.
template <typename Node>
struct Equality_case {
    const char* name;
    std::function<void(Node&, Node&)> change;
    bool equal;
};

// Both start as default nodes with nil uids and, for cameras, shared links.
template <typename Node>
void run_cases(const std::vector<Equality_case<Node>>& cases, std::function<void(Node&, Node&)> join = nullptr)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Node a;
        Node b;
        // Default nodes come with different uids, which alone would make them unequal. With both
        // nil, the members decide.
        a.uid = node::generate_uid(true);
        b.uid = node::generate_uid(true);
        // Runs before the row's change, so a row can replace a link that was just shared.
        if (join)
            join(a, b);
        c.change(a, b);
        EXPECT_EQ(equal_nodes(a, b), c.equal);
    }
}

TEST(NodeEquality, Intrinsics)
{
    // Of the flags tried here, the shear's is ignored while the offset's counts. The NaN row sets
    // the same value on both sides and still expects inequality.
    run_cases<node::Intrinsic>({
        {"equal members", [](auto&, auto&) {}, true},
        {"only the shear's flag differs", [](auto& a, auto&) { a.shear.dynamic = true; }, true},
        {"the offset's flag differs", [](auto& a, auto&) { a.offset.dynamic = true; }, false},
        {"the shear's x differs", [](auto& a, auto&) { a.shear.x = 0.1; }, false},
        {"a NaN field of view", [](auto& a, auto& b) { a.fov.value = b.fov.value = std::nan(""); }, false},
        {"one has a distortion", [](auto& a, auto&) { a.distortion = node::optic::distortion::Panotools{}; }, false},
        {"one has metadata", [](auto& a, auto&) { a.metadata.emplace(); }, false},
        {"one uid is set: members decide", [](auto& a, auto&) { a.uid = node::generate_uid(); }, true},
        {"two uids decide alone", [](auto& a, auto& b) {
             // The projections differ on purpose: one shared non-nil uid outweighs them.
             a.uid = b.uid = node::generate_uid();
             a.projection = node::optic::Projection::FISHEYE_EQUIDISTANT;
         }, true},
        {"two different uids", [](auto& a, auto& b) {
             a.uid = node::generate_uid();
             b.uid = node::generate_uid();
         }, false},
    });
}

TEST(NodeEquality, Extrinsics)
{
    // A default matrix and a default quaternion both mean no rotation, but a variant holding
    // another alternative is unequal whatever the values mean.
    run_cases<node::Extrinsic>({
        {"equal members", [](auto&, auto&) {}, true},
        {"the orientation's flag differs", [](auto& a, auto&) { a.orientation.dynamic = true; }, false},
        {"other rotation alternative", [](auto& a, auto&) { a.orientation.rotation = node::spatial::rotation::Matrix{}; }, false},
        {"the position's flag differs", [](auto& a, auto&) { a.position.dynamic = true; }, false},
    });
}

TEST(NodeEquality, CamerasCompareTheirLinksByIdentity)
{
    // Two default cameras each own their links and would never match by identity. The photometric
    // link needs no joining, as it is empty by default.
    const auto join = [](node::Camera& a, node::Camera& b) {
        b.imagery = a.imagery;
        b.intrinsic = a.intrinsic;
        b.extrinsic = a.extrinsic;
    };
    // In the second row the copied intrinsic keeps uid and members, so the address is the sole
    // difference.
    run_cases<node::Camera>({
        {"shared links, equal members", [](auto&, auto&) {}, true},
        {"an equal but distinct intrinsic", [](auto& a, auto&) { a.intrinsic = std::make_shared<node::Intrinsic>(*a.intrinsic); }, false},
        {"the plane's flag differs", [](auto& a, auto&) { a.image_plane.dynamic = true; }, false},
    }, join);
}

} // namespace
