// The generated programs run on OpenGL 3.3 core (Mesa's llvmpipe under the
// test's Xvfb) and are compared with map_point pixel by pixel. The source
// texture's texels hold their own coordinates, so with linear filtering the
// colour a fragment samples is the source point the program led it to.
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QOpenGLShaderProgram>
#include <QOpenGLVertexArrayObject>
#include <QOpenGLBuffer>
#include <QSurfaceFormat>

#include <gtest/gtest.h>

#include "tavin/prj/model/view.h"
#include "tavin/prj/qt/scenegraph/map_point.h"
#include "tavin/prj/qt/scenegraph/projection_math.h"
#include "tavin/prj/qt/scenegraph/set_uniform.h"
#include "tavin/prj/qt/scenegraph/view_program.h"
#include "tavin/prj/util/pto/pto_import.h"

namespace tavin::prj::qt::scenegraph {
namespace {

using model::optic::Projection;
namespace rotation = model::spatial::rotation;

// Both sizes are 4:3, so the height ratio 0.75 given to the lenses fits the source (48 / 64) as
// well as the layer (72 / 96). Where the source fills the layer, a texel covers 1.5 pixels.
constexpr int source_width = 64, source_height = 48;
constexpr int view_width = 96, view_height = 72;

// Keeps one offscreen context current from SetUp to TearDown, with the source texture, a
// floating-point layer and a quad over it. The tests hand a generated context to draw and check
// the pixels it returns, or use the current context directly. TearDown frees the GL objects itself
// because the members' destructors run after doneCurrent, when no context is current to free them
// in.
class Gl : public testing::Test {
protected:
    void SetUp() override
    {
        // Surface and context get the same format, since a context can be made current only on a
        // compatible surface. The ASSERT lines leave SetUp at the first failure: the GL calls
        // below need a current context.
        QSurfaceFormat format;
        format.setVersion(3, 3);
        format.setProfile(QSurfaceFormat::CoreProfile);
        surface_.setFormat(format);
        surface_.create();
        context_.setFormat(format);
        ASSERT_TRUE(context_.create());
        ASSERT_TRUE(context_.makeCurrent(&surface_));
        gl_ = context_.extraFunctions();

        // Texel (i, j) holds (i + 0.5, j + 0.5): its own centre in texels.
        std::vector<float> texels;
        // Row 0 lies at texture coordinate 0, the bottom, as in the layer that draw reads back.
        // Filtering mixes neighbours into the position between them: at s = 0.5, texels 31 and 32
        // hold 31.5 and 32.5 and give 32, which is 0.5 * 64.
        for (int j = 0; j < source_height; ++j)
            for (int i = 0; i < source_width; ++i)
                texels.insert(texels.end(), {i + 0.5f, j + 0.5f, 0.0f, 1.0f});
        gl_->glGenTextures(1, &source_);
        gl_->glBindTexture(GL_TEXTURE_2D, source_);
        // Floats keep coordinates up to 63.5 as they are; a normalised format would clamp them to
        // 1.
        gl_->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, source_width, source_height, 0, GL_RGBA, GL_FLOAT,
                          texels.data());
        // The default minifying filter reads mipmaps. With level 0 alone the texture would then be
        // incomplete and sample as black.
        gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

        QOpenGLFramebufferObjectFormat target;
        // The target needs floats for the same reason as the source: the colours drawn are texel
        // coordinates, far above 1.
        target.setInternalTextureFormat(GL_RGBA32F);
        framebuffer_ = std::make_unique<QOpenGLFramebufferObject>(view_width, view_height, target);

        // A quad over the whole layer: clip position, texture coordinate.
        const float quad[] = {-1, -1, 0, 0, 1, -1, 1, 0, -1, 1, 0, 1, 1, 1, 1, 1};
        vao_.create();
        // A core profile has no default vertex array, so one must be bound before the attributes
        // are set. The buffer must be bound by then too, as glVertexAttribPointer records the
        // buffer bound at the call; that is why draw binds just the vertex array.
        vao_.bind();
        buffer_.create();
        buffer_.bind();
        buffer_.allocate(quad, sizeof quad);
        gl_->glEnableVertexAttribArray(0);
        gl_->glEnableVertexAttribArray(1);
        // A vertex is four floats, 16 bytes: the position starts at byte 0 and the texture
        // coordinate at byte 8.
        gl_->glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
        gl_->glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float),
                                   reinterpret_cast<void*>(2 * sizeof(float)));
    }

    void TearDown() override
    {
        // googletest runs TearDown even after a fatal failure in SetUp. If create() failed, gl_ is
        // still null and there is nothing to free.
        if (!context_.isValid())
            return;
        framebuffer_.reset();
        buffer_.destroy();
        vao_.destroy();
        gl_->glDeleteTextures(1, &source_);
        context_.doneCurrent();
    }

    // Draws the view program of the context into the layer and reads it
    // back, RGBA per pixel, rows from the bottom.
    std::vector<float> draw(const Shader_context& context)
    {
        const auto sources = build_view_sources(context, 0);
        QOpenGLShaderProgram program;
        // EXPECT and not ASSERT, which needs a function returning void. A failure is reported with
        // the log and the drawing goes on, so the pixel checks of the caller may fail as well.
        EXPECT_TRUE(program.addShaderFromSourceCode(QOpenGLShader::Vertex, QByteArray::fromStdString(sources.vertex)))
            << program.log().toStdString();
        EXPECT_TRUE(program.addShaderFromSourceCode(QOpenGLShader::Fragment, QByteArray::fromStdString(sources.fragment)))
            << program.log().toStdString() << sources.fragment;
        EXPECT_TRUE(program.link()) << program.log().toStdString();
        program.bind();
        // setUniformValue acts on the bound program, so this comes after link and bind. Values
        // that are not dynamic are constants of the program and are passed over.
        for (const auto& [name, value] : context.values)
            if (value.dynamic)
                set_uniform(program, value);
        // The number is a texture unit, not a texture name, and must match the unit made active
        // below.
        program.setUniformValue("source", 0);
        framebuffer_->bind();
        gl_->glViewport(0, 0, view_width, view_height);
        // An alpha of 0.5 is neither the 0 expected of invalid points nor the 1 expected of
        // sampled ones, so a pixel the program leaves unwritten fails in expect_agreement
        // whichever it should have been.
        gl_->glClearColor(0.5f, 0.5f, 0.5f, 0.5f);
        gl_->glClear(GL_COLOR_BUFFER_BIT);
        gl_->glActiveTexture(GL_TEXTURE0);
        gl_->glBindTexture(GL_TEXTURE_2D, source_);
        vao_.bind();
        gl_->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        // Four floats per pixel, 96 * 72 * 4 = 27648 in all. The read comes before release, which
        // would direct it to another framebuffer.
        std::vector<float> pixels(view_width * view_height * 4);
        gl_->glReadPixels(0, 0, view_width, view_height, GL_RGBA, GL_FLOAT, pixels.data());
        framebuffer_->release();
        return pixels;
    }

    QOffscreenSurface surface_;
    QOpenGLContext context_;
    QOpenGLExtraFunctions* gl_ = nullptr;
    GLuint source_ = 0;
    std::unique_ptr<QOpenGLFramebufferObject> framebuffer_;
    QOpenGLVertexArrayObject vao_;
    QOpenGLBuffer buffer_{QOpenGLBuffer::VertexBuffer};
};

// The scene point at the centre of a layer pixel.
Vec3 scene_point(int x, int y)
{
    // Pixel 0 of 96 gives 0.5 / 96 * 2 - 1 = -0.9896 and pixel 95 gives 0.9896. y grows upwards,
    // like the rows read back. Coordinates outside the layer work too: x = -1 gives -1.0104.
    return {(x + 0.5f) / view_width * 2 - 1, (y + 0.5f) / view_height * 2 - 1, 0};
}

// Compares a drawn layer with map_point: the sampled source point where
// the point is valid, transparency where it is not, except next to the
// edge of validity. Returns the pixels compared and those checked invalid.
std::pair<int, int> expect_agreement(const View_computation& computation, const std::vector<float>& pixels)
{
    // Asks map_point and not the pixels, so the neighbours of a border pixel can be tested without
    // reading outside the layer.
    const auto valid = [&](int x, int y) { return !has_nan(map_point(computation, scene_point(x, y))); };
    int compared = 0, checked_invalid = 0;
    for (int y = 0; y < view_height; ++y)
        for (int x = 0; x < view_width; ++x) {
            const float* gpu = &pixels[(y * view_width + x) * 4];
            const Vec3 cpu = map_point(computation, scene_point(x, y));
            // Set when one of the eight neighbours differs in validity from this pixel. There
            // rounding may put the program and map_point on different sides of the edge, so
            // neither outcome is held against the program.
            bool near_edge = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    near_edge = near_edge || valid(x + dx, y + dy) != !has_nan(cpu);
            if (has_nan(cpu)) {
                if (!near_edge) {
                    ++checked_invalid;
                    EXPECT_EQ(gpu[3], 0) << "pixel " << x << ", " << y;
                }
                continue;
            }
            // map_point has a source point here, so a transparent pixel is accepted at the edge of
            // validity alone.
            if (gpu[3] == 0) {
                EXPECT_TRUE(near_edge) << "pixel " << x << ", " << y << " is transparent";
                continue;
            }
            // From -1..1 to texels: 0 becomes 32 and 24, 0.25 becomes 40 and 30. This is the scale
            // of the texels' own contents, so colour and point compare directly. The border
            // skipped below is half a texel plus the tolerance of 0.05.
            const double u = (cpu[0] * 0.5 + 0.5) * source_width, v = (cpu[1] * 0.5 + 0.5) * source_height;
            // Half a texel at the border samples the clamped edge.
            if (u < 0.55 || u > source_width - 0.55 || v < 0.55 || v > source_height - 0.55)
                continue;
            ++compared;
            EXPECT_NEAR(gpu[0], u, 0.05) << "pixel " << x << ", " << y;
            EXPECT_NEAR(gpu[1], v, 0.05) << "pixel " << x << ", " << y;
            EXPECT_EQ(gpu[3], 1);
        }
    return {compared, checked_invalid};
}

const Projection projections[] = {Projection::NONE,
                                  Projection::RECTILINEAR,
                                  Projection::EQUIRECTANGULAR,
                                  Projection::FISHEYE_EQUIDISTANT,
                                  Projection::FISHEYE_EQUISOLID,
                                  Projection::FISHEYE_STEREOGRAPHIC};

TEST_F(Gl, ViewProgramsAgreeWithMapPoint)
{
    // Counts through the 36 combinations. Six backward projections per forward one is an even
    // number, so the flag follows the backward projection: NONE, EQUIRECTANGULAR and
    // FISHEYE_EQUISOLID run with constants, the other three with uniforms. Another entry in the
    // list would change this.
    int pair = 0;
    for (const auto forward : projections)
        for (const auto backward : projections) {
            SCOPED_TRACE(testing::Message() << "forward " << int(forward) << " backward " << int(backward));
            // Every other pair takes its field of view, pose and planes as uniforms.
            const bool dynamic = pair++ % 2 == 1;
            model::View view;
            view.intrinsic->projection = forward;
            // Angles are in radians: about 115 degrees across here and 92 for the camera, so views
            // wider than their source occur and part of the layer may be invalid.
            view.intrinsic->fov = {dynamic, 2.0, 0.75};
            view.extrinsic->orientation = {rotation::Euler{rotation::Euler_order::YPR, 0.2, 0.05, -0.1}, dynamic};
            view.image_plane = {dynamic, 0.05, 0, 0.9, 1};
            view.camera->intrinsic->projection = backward;
            view.camera->intrinsic->fov = {dynamic, 1.6, double(source_height) / source_width};
            view.camera->extrinsic->orientation = {rotation::Euler{rotation::Euler_order::RPY, -0.1, 0, 0.1}, dynamic};
            view.camera->extrinsic->position = {dynamic, 0, 0, dynamic ? 0.1 : 0.0};
            view.camera->image_plane = {dynamic, 0, 0, 1, 1};
            // The same computation feeds the program and map_point, so a difference comes from the
            // generated text or its uniforms and not from the inputs.
            const auto computation = build_view(view, Flavour::shader);
            const auto pixels = draw(generate_view_program(computation, Shader_context{}));

            const auto [compared, checked_invalid] = expect_agreement(computation, pixels);
            RecordProperty("compared", compared);
            // Guards against an agreement that holds because hardly a pixel was compared. Forward
            // NONE is exempt, but the bound below still asks that over 3456 of the 6912 pixels
            // were checked one way or the other.
            if (forward != Projection::NONE) {
                EXPECT_GT(compared, 100);
            }
            EXPECT_GT(compared + checked_invalid, view_width * view_height / 2);
        }
}

// The distortion's unit radius (a crop, a portrait image) reaches the
// program: with it the picture follows map_point, and it moves the picture.
TEST_F(Gl, DistortionUnitRadiusAgreesWithMapPoint)
{
    // Filled in the first round, so 1.0 must stay first in the list: the later rounds index into
    // it.
    std::vector<float> unit_one;
    for (const double radius : {1.0, 1.6, 0.75}) {
        SCOPED_TRACE(testing::Message() << "radius " << radius);
        model::View view;
        // The list holds copies of the shared pointers, but the objects behind them are the view's
        // own, so the settings stay.
        for (auto& intrinsic : {view.intrinsic, view.camera->intrinsic}) {
            intrinsic->projection = Projection::RECTILINEAR;
            intrinsic->fov = {false, 1.4, 0.75};
        }
        view.camera->intrinsic->distortion = model::optic::distortion::Panotools{0.02, -0.08, 0.03, radius};
        view.camera->image_plane = {false, 0.1, 0.05, 0.8, 0.85};
        const auto computation = build_view(view, Flavour::shader);
        const auto pixels = draw(generate_view_program(computation, Shader_context{}));
        const auto [compared, checked_invalid] = expect_agreement(computation, pixels);
        EXPECT_GT(compared, view_width * view_height / 2);
        if (radius == 1.0) {
            unit_one = pixels;
            continue;
        }
        // The largest horizontal shift of the sampled point against radius 1, in texels, over
        // pixels opaque in both pictures. Without it a program that ignored the radius could pass
        // if map_point ignored it too.
        float largest = 0;
        for (std::size_t i = 0; i < pixels.size(); i += 4)
            if (pixels[i + 3] == 1 && unit_one[i + 3] == 1)
                largest = std::max(largest, std::abs(pixels[i] - unit_one[i]));
        EXPECT_GT(largest, 0.5f);
    }
}

// A PTO vignetting correction as nona applies it: centred on the image
// centre moved by Vx, Vy (pixels, y down; measured with nona on a flat
// source), and the same with or without a crop. The layer's colour is the
// source point divided by the correction, so u / red gives it back.
TEST_F(Gl, PtoVignettingCentreAndCropFollowNona)
{
    // Both vectors are indexed by y * view_width + x, like the pixels.
    struct Layer {
        std::vector<float> divisor; // 0 where not measured
        std::vector<Vec3> source;   // map_point's source point
    };
    const auto correction = [&](const std::string& crop) {
        // The crop S8,56,4,44 leaves 48 by 40 pixels centred on (32, 24), the centre of the whole
        // image too, so it does not move the point that Vx and Vy count from.
        const std::string pto = "p f0 w64 h48 v90 n\"PNG\"\nm i0\ni w64 h48 f0 v90 Va1 Vb-0.3 Vc0.05 Vd0 Vx8 Vy6" +
                                crop + " n\"a\"\n";
        std::string report;
        const auto setup = util::pto::parse(pto, [&](const std::string& text) { report = text; });
        Layer layer{std::vector<float>(view_width * view_height, 0), std::vector<Vec3>(view_width * view_height)};
        EXPECT_TRUE(setup) << report;
        // EXPECT does not stop the lambda, so this return keeps an empty setup from being
        // dereferenced.
        if (!setup)
            return layer;
        const auto computation = build_view(**setup->scenes.begin()->views.begin(), Flavour::shader);
        const auto pixels = draw(generate_view_program(computation, Shader_context{}));
        for (int i = 0; i < view_width * view_height; ++i) {
            const Vec3 cpu = map_point(computation, scene_point(i % view_width, i / view_width));
            layer.source[i] = cpu;
            // If u is 32 and the red read back is 40, the divisor is 0.8. Points close to the left
            // border are left out: u is small there, so a small sampling error weighs heavily in
            // the quotient, and the clamped edge no longer follows u.
            const double u = (cpu[0] * 0.5 + 0.5) * source_width;
            if (!has_nan(cpu) && pixels[i * 4 + 3] > 0 && u > 4 && pixels[i * 4] > 0)
                layer.divisor[i] = float(u / pixels[i * 4]);
        }
        return layer;
    };
    const auto whole = correction(""), cropped = correction(" S8,56,4,44");
    // Vb < 0: the correction is largest at its centre.
    const auto centre = std::max_element(whole.divisor.begin(), whole.divisor.end()) - whole.divisor.begin();
    const Vec3 at = whole.source[std::size_t(centre)];
    // Vx8 puts the centre at 32 + 8 = 40 texels, and Vy6 at 24 + 6 = 30 from the top. map_point's
    // y grows upwards, so the second line turns it round: y = -0.25 gives 0.625 * 48 = 30.
    EXPECT_NEAR((at[0] * 0.5 + 0.5) * source_width, source_width / 2.0 + 8, 1.5);
    EXPECT_NEAR((0.5 - at[1] * 0.5) * source_height, source_height / 2.0 + 6, 1.5); // from the top
    int compared = 0;
    for (std::size_t i = 0; i < whole.divisor.size(); ++i)
        if (whole.divisor[i] > 0 && cropped.divisor[i] > 0) {
            ++compared;
            EXPECT_NEAR(cropped.divisor[i], whole.divisor[i], 1e-3 * whole.divisor[i])
                << "pixel " << i % view_width << ", " << i / view_width;
        }
    EXPECT_GT(compared, view_width * view_height / 4);
}

TEST_F(Gl, RadialMaskWeighsFromCentreToEdge)
{
    model::View view;
    for (auto& intrinsic : {view.intrinsic, view.camera->intrinsic}) {
        intrinsic->projection = Projection::RECTILINEAR;
        intrinsic->fov = {false, 1.2, 0.75};
    }
    // With the same pose and equal lenses the camera's picture fills the view unshifted, so a
    // scene point is also the mask's own coordinate.
    view.camera->extrinsic = view.extrinsic;
    view.camera->photometric = std::make_shared<model::Photometric>();
    view.camera->photometric->mask = model::photometric::mask::Radial{0, 1, 1, 0, {}};
    const auto pixels = draw(generate_view_program(build_view(view, Flavour::shader), Shader_context{}));
    // P(r) = r² + r⁴, r about the centre with the half diagonal 1: the
    // farthest corner (r = 1) weighs 0, the centre 1.
    const auto weight = [](double x, double y, double k) {
        // k is the height ratio, which brings y to the scale of x. The corner (1, 1) gives r2 = 1
        // and weight 0; (-1, 0) gives r2 = 0.64 and weight 1 - 1.0496 / 2 = 0.4752. Halving
        // divides by P(1) = 2.
        const double r2 = (x * x + k * k * y * y) / (1 + k * k);
        return 1 - (r2 + r2 * r2) / 2;
    };
    const int row = view_height / 2;
    for (int x = 0; x < view_width; ++x) {
        const Vec3 p = scene_point(x, row);
        EXPECT_NEAR(pixels[(row * view_width + x) * 4 + 3], weight(p[0], p[1], 0.75), 1e-4) << "pixel " << x;
    }
    // Pixel centres lie just off the points meant: the first of the row is at x = -0.9896 and
    // weighs about 0.490 instead of 0.475, and the corner pixel about 0.035 instead of 0. The
    // tolerances allow for that.
    EXPECT_NEAR(pixels[(row * view_width + view_width / 2) * 4 + 3], 1, 1e-3);
    EXPECT_NEAR(pixels[(row * view_width) * 4 + 3], weight(-1, 0, 0.75), 0.02);
    EXPECT_NEAR(pixels[3], 0, 0.05); // next to the corner
}

TEST_F(Gl, SetUniformHandsOverEveryComponentInOrder)
{
    QOpenGLShaderProgram program;
    ASSERT_TRUE(program.addShaderFromSourceCode(QOpenGLShader::Vertex, "#version 330 core\n"
                                                                       "layout(location = 0) in vec2 pos;\n"
                                                                       "void main() { gl_Position = vec4(pos, 0.0, 1.0); }\n"));
    // The output depends on the four uniforms because a linker may drop an unused one, which would
    // leave it without a location to read back. Nothing is drawn.
    ASSERT_TRUE(program.addShaderFromSourceCode(QOpenGLShader::Fragment,
                                                "#version 330 core\n"
                                                "uniform vec4 v; uniform mat3 m; uniform mat2 n; uniform float f;\n"
                                                "out vec4 o;\n"
                                                "void main() { o = v + vec4(m[0] + m[1] + m[2], n[0].x + n[1].y + f); }\n"));
    ASSERT_TRUE(program.link());
    program.bind();
    set_uniform(program, {Vec4{1, 2, 3, 4}, true, "v"});
    // GL returns matrices column by column, so getting 1 to 9 back in order shows that the stored
    // order is passed on untransposed; a transposed hand-over would give 1, 4, 7 first.
    set_uniform(program, {Mat3{1, 2, 3, 4, 5, 6, 7, 8, 9}, true, "m"});
    set_uniform(program, {Mat2{1, 2, 3, 4}, true, "n"});
    set_uniform(program, {0.5f, true, "f"});
    set_uniform(program, {1.0f, true, "unused"}); // changes nothing
    float v[4], m[9], n[4], f = 0;
    gl_->glGetUniformfv(program.programId(), program.uniformLocation("v"), v);
    gl_->glGetUniformfv(program.programId(), program.uniformLocation("m"), m);
    gl_->glGetUniformfv(program.programId(), program.uniformLocation("n"), n);
    gl_->glGetUniformfv(program.programId(), program.uniformLocation("f"), &f);
    EXPECT_EQ(std::vector<float>(v, v + 4), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(std::vector<float>(m, m + 9), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(std::vector<float>(n, n + 4), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(f, 0.5f);
}

} // namespace
} // namespace tavin::prj::qt::scenegraph
