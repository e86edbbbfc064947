#pragma once
// Do not include directly: the scene-graph material of
// Video_renderer_item, which draws a video frame from textures of its
// planes and turns YUV into RGB in its fragment shader.
//
// Render thread only.
#include <array>

#include <QMatrix3x3>
#include <QSGMaterial>
#include <QVector3D>
#include <qopengl.h>

namespace tavin::gui::media::detail {

// How a frame's planes lie in memory.
enum class Plane_layout { planar_yuv, semi_planar_yuv, packed_rgb };

class Video_material : public QSGMaterial {
public:
    Video_material();
    ~Video_material() override;
    QSGMaterialType* type() const override;
    QSGMaterialShader* createShader() const override;
    int compare(const QSGMaterial* other) const override;

    Plane_layout layout = Plane_layout::packed_rgb;
    std::array<GLuint, 3> textures{};  // owned, made on first upload
    // rgb = matrix * (yuv - offset); identity for packed RGB.
    QMatrix3x3 colour_matrix;
    QVector3D colour_offset;
};

} // namespace tavin::gui::media::detail
