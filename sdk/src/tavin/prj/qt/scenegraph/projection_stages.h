#pragma once
// The geometric stages of a view program: the view's plane, projection and
// pose, then the camera's pose, projection and plane, doing per fragment
// what map_point does per point. Same rules as the image stages: values in
// both modes, text in build mode only; a value's dynamic flag comes from
// its record at build time and makes it a uniform.
//
// Projection stages store, by name and in the order hfov, vfov,
// scale_hfov, scale_vfov (those the projection has), "fwd_…" or "bck_…"
// values computed from the field of view; pose stages "fwd_pos"/"fwd_rot"
// (the transposed rotation) or "bck_pos"/"bck_rot"; plane stages
// "fwd_plane" or "bck_plane" = (2x − 1, 2y − 1, width, height).
//
// Render thread; no state.

#include "tavin/prj/model/image.h"
#include "tavin/prj/qt/scenegraph/shader_context.h"
#include "tavin/prj/qt/scenegraph/view_computation.h"

namespace tavin::prj::qt::scenegraph {

// Omitted for a static (0, 0, 1, 1) plane.
Shader_context forward_plane_stage(const model::image::Plane& plane, Shader_context context);
Shader_context backward_plane_stage(const model::image::Plane& plane, Shader_context context);

// Of the alternative held; never omitted.
Shader_context forward_projection_stage(const Projection_computation& projection, Shader_context context);
Shader_context backward_projection_stage(const Projection_computation& projection, Shader_context context);

// Omitted for a static pose at the origin without rotation (the shared
// pose definition is added all the same).
Shader_context forward_pose_stage(const Pose_computation& pose, Shader_context context);
Shader_context backward_pose_stage(const Pose_computation& pose, Shader_context context);

} // namespace tavin::prj::qt::scenegraph
