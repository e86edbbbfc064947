#pragma once
// Program assembly: generate_view_program runs the stage generators over a
// view computation in their fixed order; build_view_sources and
// build_scene_sources wrap the generated parts in the fixed texts of a view
// program and of the scene program, for "#version 330 core" (version key
// 0) or "#version 300 es" (key 1), and optimise them.
//
// A view program draws one view into its layer: rgb is the camera's colour
// (after the vignetting correction), alpha the mask's weight, 0 where the
// fragment is invalid. The scene program composes n layers as
// Σ rgb·w / Σ w in layer order, transparent where Σ w = 0.
//
// Render thread.

#include <cstdint>
#include <string>
#include <string_view>

#include <boost/optional.hpp>

#include "tavin/prj/qt/scenegraph/shader_context.h"
#include "tavin/prj/qt/scenegraph/shader_optimizer.h"
#include "tavin/prj/qt/scenegraph/view_computation.h"

namespace tavin::prj::qt::scenegraph {

struct Program_sources {
    std::string vertex;
    std::string fragment;
};

// By version key: "#version 330 core \n", "#version 300 es \n".
extern const std::string_view version_texts[2];
// By source key: 0 and 1 a 2D texture, 2 an external image.
extern const std::string_view sampler_texts[3];
extern const std::string_view extension_texts[3];

// Text only in build mode; values in both.
Shader_context generate_view_program(const View_computation& computation, Shader_context context);

// A failed optimisation keeps the unoptimised text and logs a Warning.
Program_sources build_view_sources(const Shader_context& context, int source_key,
                                   const Optimizer_factory& optimizers = default_optimizers());

// A failed optimisation keeps the formatted text.
Program_sources build_scene_sources(std::uint64_t view_count, int version_key,
                                    const Optimizer_factory& optimizers = default_optimizers());

// What would put a number that is not finite into the program ("nan" and
// "inf" do not compile): the first such value or statement, described for a
// log line; none when the program is sound.
boost::optional<std::string> non_finite_part(const Shader_context& context);

// Whether the view may get its program; when not, logs one Warning naming
// the view and the part.
bool check_finite_view_program(const Shader_context& context, const std::string& view_uid);

} // namespace tavin::prj::qt::scenegraph
