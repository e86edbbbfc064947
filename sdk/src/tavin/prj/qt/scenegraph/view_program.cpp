/*
 * Turns a view computation into GLSL text, and composes the layers of several views in a second
 * program. One Shader_context is moved from stage to stage, each handing back what the next needs,
 * and collects values, functions, body statements and closing text. The view builder then sets
 * those parts between a fixed header, the opening of main and its end, while the scene builder
 * fills two templates with fmt. Both ask the optimiser factory for one optimiser per shader and
 * fall back to the plain text when it fails. The finiteness check reads the same context, not the
 * assembled text.
 */
#include "tavin/prj/qt/scenegraph/view_program.h"

#include <cctype>

#include <fmt/format.h>

#include "tavin/core/text.h"
#include "tavin/log/entry.h"
#include "tavin/prj/qt/scenegraph/image_stages.h"
#include "tavin/prj/qt/scenegraph/projection_stages.h"

namespace tavin::prj::qt::scenegraph {

// GLSL wants the version directive ahead of everything else, and a directive ends at its line
// break. Both texts therefore end in a newline and are put first wherever a shader is assembled.
const std::string_view version_texts[2] = {"#version 330 core \n", "#version 300 es \n"};
// Whatever the key, the sampler is called source, so statements that sample it need not know which
// kind of texture is bound.
const std::string_view sampler_texts[3] = {"uniform highp sampler2D source; \n", "uniform highp sampler2D source; \n",
                                           "uniform highp samplerExternalOES source; \n"};
// Indexed by the same source key as sampler_texts: samplerExternalOES does not compile in an ES
// 3.00 shader unless this extension is switched on, so the third entries belong together.
const std::string_view extension_texts[3] = {"", "", "#extension GL_OES_EGL_image_external_essl3 : require \n"};

namespace {

const char* const channel = "tavin::prj::qt::scenegraph";

// Has no version line of its own; build_view_sources puts it in front. The attribute locations 0
// and 1 are fixed here, so the vertex data must be bound to them: position first, texture
// coordinate second.
const char* const view_vertex_text = R"(layout(location = 0) in highp vec2 pos;
layout(location = 1) in highp vec2 tex;
out highp vec2 t_coord;
void main()
{
    t_coord = tex;
    gl_Position = vec4(pos, 0.0, 1.0);
}
)";

// Put back after the version and extension lines of an optimised fragment
// text: precision statements only, which may repeat. They stand under GL_ES:
// on desktop OpenGL Qt defines highp away, which would leave "precision
// float;".
const char* const fragment_precision_text = "#ifdef GL_ES\nprecision highp float;\nprecision highp int;\n#endif\n";

// The state the stages work on: the running point (a scene point
// normalised to -1..1, then a direction, then a point of the source), the
// point in the camera's own image, the camera's ratio of height to width,
// the colour and the weight.
const char* const view_fragment_header = R"(#ifdef GL_ES
precision highp float;
precision highp int;
#endif
in highp vec2 t_coord;
out highp vec4 t_fragment;
const highp float t_smallest = 1.1754944e-38;
highp vec3 t_particle;
highp vec2 t_image;
highp float t_ratio;
highp vec4 t_colour;
highp float t_weight;
bool t_valid;
// 1 when the source texture's row 0 is the image's top (uploaded images,
// mirrored layers): the chain ends with the top last.
uniform highp float t_source_flip;
// 1 when the view draws straight into the scene's picture (its only
// layer): the colour is then what the scene program makes of the layer.
uniform highp float t_direct;
)";

// Leaves the brace of main open for the body statements. A texture coordinate of 0.25 starts as
// -0.5 in t_particle. The weight starts at 1 and the fragment as valid, so a program without a
// mask draws with full weight wherever no statement clears t_valid.
const char* const view_main_opening = R"(void main()
{
    t_particle = vec3(t_coord * 2.0 - 1.0, 0.0);
    t_image = vec2(0.0);
    t_ratio = 1.0;
    t_colour = vec4(0.0, 0.0, 0.0, 1.0);
    t_weight = 1.0;
    t_valid = true;
)";

// Closes main. An invalid fragment loses its colour as well as its weight. With t_direct set, a
// weight of 0.002 gives 0.51 and becomes opaque, while 0.001 gives 0.255 and becomes transparent,
// as rounding to 8 bits would decide.
const char* const view_main_end = R"(    t_fragment = t_valid ? vec4(t_colour.rgb, t_weight) : vec4(0.0);
    // Opaque wherever the layer's 8-bit weight would not be 0.
    if (t_direct > 0.5)
        t_fragment = t_fragment.a * 255.0 >= 0.5 ? vec4(t_fragment.rgb, 1.0) : vec4(0.0);
}
)";

// A fmt format string: {0} takes the version text, and braces meant for GLSL are doubled. A single
// brace added here would be read as a replacement field.
constexpr char scene_vertex_template[] = R"({0}layout(location = 0) in highp vec2 pos;
layout(location = 1) in highp vec2 tex;
out highp vec2 t_coord;
void main()
{{
    t_coord = tex;
    gl_Position = vec4(pos, 0.0, 1.0);
}}
)";

// {1} becomes the loop's constant bound, so another number of views needs another program. Layers
// of 0.8 with alpha 1 and 0.2 with alpha 0.5 give (0.8 + 0.1) / 1.5 = 0.6, written with alpha 1.
// In a picture of 4 rows, t_coord.y = 0.125 reads row int(0.875 * 4) = 3.
constexpr char scene_fragment_template[] = R"({0}#ifdef GL_ES
precision highp float;
precision highp int;
precision highp sampler2DArray;
#endif
uniform highp sampler2DArray sources;
in highp vec2 t_coord;
out highp vec4 t_fragment;
const int t_layers = {1};
void main()
{{
    // Each layer weighs its colour by its alpha. The item's texture is shown
    // with row 0 at the top, the layers have the scene's top last. The
    // picture has the layers' size: each pixel reads its own texel. Views
    // beyond the layers read the last one, as a clamped layer coordinate
    // does.
    highp ivec3 size = textureSize(sources, 0);
    highp ivec2 at = clamp(ivec2(vec2(t_coord.x, 1.0 - t_coord.y) * vec2(size.xy)), ivec2(0), size.xy - 1);
    highp vec3 sum = vec3(0.0);
    highp float weight = 0.0;
    for (int i = 0; i < t_layers; ++i) {{
        highp vec4 layer = texelFetch(sources, ivec3(at, min(i, size.z - 1)), 0);
        sum += layer.rgb * layer.a;
        weight += layer.a;
    }}
    t_fragment = weight > 0.0 ? vec4(sum / weight, 1.0) : vec4(0.0);
}}
)";

void warn(const Text& text) { log::Entry(log::Severity::Warning).write(prefix_message(Text(channel), text)); }

// Visitor over the mask variant. It keeps a reference, moves the caller's context into the stage
// and assigns the result back, so the caller sees the change once the visit ends. A Map mask adds
// no stage here and leaves the weight as it was.
struct Mask_stage {
    Shader_context& context;
    void operator()(const model::photometric::mask::Constant& m) { context = mask_constant_stage(m, std::move(context)); }
    void operator()(const model::photometric::mask::Decay& m) { context = mask_decay_stage(m, std::move(context)); }
    void operator()(const model::photometric::mask::Map&) {}
    void operator()(const model::photometric::mask::Radial& m) { context = mask_radial_stage(m, std::move(context)); }
};

// Works like Mask_stage, for the colour's correction; a Flat_field leaves the context untouched.
struct Vignetting_stage {
    Shader_context& context;
    void operator()(const model::photometric::vignetting_correction::Flat_field&) {}
    void operator()(const model::photometric::vignetting_correction::Radial& v)
    {
        context = vignetting_radial_stage(v, std::move(context));
    }
};

// Whether the text holds "nan" or "inf" as the start of a word, as printf
// writes numbers that are not finite.
bool holds_non_finite(const std::string& text)
{
    // Adding 3 to i, instead of taking 3 from the size, keeps texts shorter than three characters
    // from wrapping the unsigned number round.
    for (std::size_t i = 0; i + 3 <= text.size(); ++i) {
        // "-nan" counts because a minus sign may stand before a word, while the call "isnan(x)"
        // does not, its "nan" following a letter. The cast is needed because isalnum is undefined
        // for negative char values.
        const bool word_start = i == 0 || !(std::isalnum(static_cast<unsigned char>(text[i - 1])) || text[i - 1] == '_');
        if (word_start && (text.compare(i, 3, "nan") == 0 || text.compare(i, 3, "inf") == 0))
            return true;
    }
    return false;
}

} // namespace

// The stages follow the point's way from the scene to the source, and each works on what the one
// before left in the running state, so their order is part of the result.
Shader_context generate_view_program(const View_computation& computation, Shader_context context)
{
    context = forward_plane_stage(computation.image_plane, std::move(context));
    if (computation.forward_projection)
        context = forward_projection_stage(*computation.forward_projection, std::move(context));
    if (computation.forward_pose)
        context = forward_pose_stage(*computation.forward_pose, std::move(context));
    // Without a camera the context ends after the forward stages: nothing is sampled and no mask
    // or vignetting is applied.
    if (!computation.camera)
        return context;
    const auto& camera = *computation.camera;
    context = backward_pose_stage(camera.backward_pose, std::move(context));
    context = backward_projection_stage(camera.lens.backward_projection, std::move(context));
    if (camera.lens.radial)
        context = distortion_stage(*camera.lens.radial, std::move(context));
    // Runs even when the lens has no radial distortion, and after it when there is one.
    context = shear_shift_stage(camera.lens, std::move(context));
    context = backward_plane_stage(camera.image_plane, std::move(context));
    // Only the first alternative of the imagery adds a sampling stage; with another one the chain
    // goes on without it.
    if (camera.imagery.which() == 0)
        context = extern_imagery_stage(std::move(context));
    // Mask and vignetting come after the imagery, because the correction needs the sampled colour.
    // Each is optional by itself, inside an optional photometric part.
    if (camera.photometric && camera.photometric->mask) {
        Mask_stage stage{context};
        boost::apply_visitor(stage, *camera.photometric->mask);
    }
    if (camera.photometric && camera.photometric->vignetting) {
        Vignetting_stage stage{context};
        boost::apply_visitor(stage, *camera.photometric->vignetting);
    }
    return context;
}

// The order of the pieces is bound by GLSL: version, then the extension before any other code,
// then declarations and functions, which must stand before the main that uses them. source_key
// must be 0 to 2 and context.version 0 or 1, as they index the tables unchecked.
Program_sources build_view_sources(const Shader_context& context, int source_key, const Optimizer_factory& optimizers)
{
    const std::string_view version = version_texts[context.version];
    const std::string vertex = std::string(version) + view_vertex_text;
    std::string fragment = std::string(version);
    fragment += extension_texts[source_key];
    fragment += view_fragment_header;
    fragment += sampler_texts[source_key];
    fragment += context.declarations();
    for (const auto& function : context.functions)
        fragment += function;
    fragment += view_main_opening;
    for (const auto& statement : context.body)
        fragment += "    " + statement;
    for (const auto& text : context.closing)
        fragment += text;
    fragment += view_main_end;

    Program_sources result;
    // The factory's second argument picks the shader: 0 for vertex, 1 for fragment.
    const auto vertex_optimizer = optimizers(context.version, 0);
    const auto fragment_optimizer = optimizers(context.version, 1);
    if (!vertex_optimizer->optimize(vertex, result.vertex)) {
        warn(Text::format("Optimising a view program's vertex text failed: it is used as generated."));
        // Also replaces whatever the failed call may have left in the output.
        result.vertex = vertex;
    }
    if (!fragment_optimizer->optimize(fragment, result.fragment)) {
        warn(Text::format("Optimising a view program's fragment text failed: it is used as generated."));
        result.fragment = fragment;
        // Leaves before the first line is exchanged: the generated text already begins with the
        // right version and extension lines.
        return result;
    }
    // The optimiser's first line gives way to ours.
    const auto newline = result.fragment.find('\n');
    // The old line break is not part of the replaced range, so it stays behind the inserted text
    // as an empty line.
    result.fragment.replace(0, newline == std::string::npos ? result.fragment.size() : newline,
                            std::string(version) + std::string(extension_texts[source_key]) + fragment_precision_text);
    return result;
}

// view_count becomes t_layers in the fragment text. With 0 the loop never runs, the weight stays 0
// and the whole picture is transparent.
Program_sources build_scene_sources(std::uint64_t view_count, int version_key, const Optimizer_factory& optimizers)
{
    const std::string_view version = version_texts[version_key];
    Program_sources result{fmt::format(scene_vertex_template, version),
                           fmt::format(scene_fragment_template, version, view_count)};
    const auto vertex_optimizer = optimizers(version_key, 0);
    const auto fragment_optimizer = optimizers(version_key, 1);
    std::string optimised;
    if (vertex_optimizer->optimize(result.vertex, optimised))
        result.vertex = std::move(optimised);
    // After a success the string was moved from, and after a failure it may hold a partial text,
    // so it is emptied before it is used again.
    optimised.clear();
    if (fragment_optimizer->optimize(result.fragment, optimised))
        result.fragment = std::move(optimised);
    return result;
}

// Values are looked at before statements, so when both hold a bad number the value is the one
// reported.
boost::optional<std::string> non_finite_part(const Shader_context& context)
{
    for (const auto& [name, value] : context.values)
        if (!value.finite())
            return name + " =" + value.literal();
    // Numbers can also be written straight into a statement as text, where only a search for the
    // words finds them. The trailing line breaks are cut off for the log: "x = nan;" comes without
    // its newline.
    for (const auto& statement : context.body)
        if (holds_non_finite(statement))
            return statement.substr(0, statement.find_last_not_of('\n') + 1);
    return boost::none;
}

bool check_finite_view_program(const Shader_context& context, const std::string& view_uid)
{
    const auto part = non_finite_part(context);
    if (part)
        warn(format(Text::format("View %s gets no program: a number is not finite in %s"), view_uid, *part));
    return !part;
}

} // namespace tavin::prj::qt::scenegraph
