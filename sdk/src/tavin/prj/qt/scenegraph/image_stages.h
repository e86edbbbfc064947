#pragma once
// The camera-side image stages of a view program: lens distortion, shear
// and shift, sampling of an external image, masks and the vignetting
// correction. Each takes its record and the context built so far and hands
// on the context with its own contributions (Shader_context: text in build
// mode only, values in both modes).
//
// What the picture means: a sampled colour keeps its rgb; the mask is a
// weight written to alpha (Constant: its value; Decay: 1 − max(|x|, |y|)
// divided by the value, clamped to [0, 1]; Radial: 1 − P(r) / P(r_edge)
// clamped to [0, 1] with P(r) = c0 + c2·r² + c4·r⁴ + c6·r⁶ and r_edge the
// farthest corner); the radial vignetting correction divides the colour by
// P(r). r is PanoTools' radius: about the centre shifted by twice the
// offset, in square pixels, the half diagonal being 1. An invalid fragment
// is transparent.
//
// Render thread; no state.

#include "tavin/prj/model/photometric.h"
#include "tavin/prj/qt/scenegraph/shader_context.h"
#include "tavin/prj/qt/scenegraph/view_computation.h"

namespace tavin::prj::qt::scenegraph {

// Build mode only, and only with a non-zero coefficient; its numbers stand
// in the text.
Shader_context distortion_stage(const Radial_distortion& radial, Shader_context context);
// Build mode only, never omitted; the matrix stands in the text.
Shader_context shear_shift_stage(const Lens_computation& lens, Shader_context context);
// Build mode only: samples the source where the stages led the point.
Shader_context extern_imagery_stage(Shader_context context);
// "msk_constant".
Shader_context mask_constant_stage(const model::photometric::mask::Constant& mask, Shader_context context);
// "msk_decay_param".
Shader_context mask_decay_stage(const model::photometric::mask::Decay& mask, Shader_context context);
// "msk_radial_params", "msk_radial_offset"; omitted when (c0 or c2 is 0)
// and c4 and c6 are not.
Shader_context mask_radial_stage(const model::photometric::mask::Radial& mask, Shader_context context);
// "vigcor_radial_params", "vigcor_radial_offset"; omitted as the radial
// mask is.
Shader_context vignetting_radial_stage(const model::photometric::vignetting_correction::Radial& correction,
                                       Shader_context context);

} // namespace tavin::prj::qt::scenegraph
