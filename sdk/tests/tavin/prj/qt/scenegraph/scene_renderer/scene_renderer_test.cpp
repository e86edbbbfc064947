// Scenes drawn by the scene item under Xvfb, fed by Image items, against
// Hugin's nona on the same project, and the renderer's reaction to dynamic
// and structural changes.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QGuiApplication>
#include <QImage>
#include <QOpenGLContext>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QSurfaceFormat>
#include <QVector2D>

#include <boost/uuid/uuid_io.hpp>
#include <gmock/gmock.h>

#include "support/command.h"
#include "support/log_capture.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"
#include "tavin/pb/projection/Setup.pb.h"
#include "tavin/prj/model/setup.h"
#include "tavin/prj/model/view.h"
#include "tavin/prj/qt/model/optic.h"
#include "tavin/prj/qt/model/q_intrinsic.h"
#include "tavin/prj/qt/model/q_camera.h"
#include "tavin/prj/qt/model/q_extrinsic.h"
#include "tavin/prj/qt/model/spatial.h"
#include "tavin/prj/qt/model/q_scene.h"
#include "tavin/prj/qt/model/q_setup.h"
#include "tavin/prj/qt/scenegraph/q_scene_renderer.h"
#include "tavin/prj/qt/scenegraph/q_view_renderer.h"
#include "tavin/prj/util/pto/pto_import.h"

namespace tavin::prj::qt {
namespace {

using model::QScene;

constexpr int source_width = 160, source_height = 120;

// Smooth colours with structure in both directions, so a misplaced sample
// shows.
QImage source_image()
{
    QImage image(source_width, source_height, QImage::Format_RGB888);
    for (int y = 0; y < source_height; ++y)
        for (int x = 0; x < source_width; ++x)
            image.setPixel(x, y,
                           qRgb(int(128 + 100 * std::sin(x * 2 * M_PI / 53)), int(128 + 100 * std::cos(y * 2 * M_PI / 41)),
                                int(255.0 * (x + 2 * y) / (source_width + 2 * source_height))));
    return image;
}

// Qt's render loop blocks the GUI thread while the render thread
// synchronises, through futexes a thread checker cannot see. The render
// thread releases each frame it rendered here, and the GUI thread acquires
// after waiting for frames: changes made then are seen to follow the reads
// of those frames' synchronisation. Declared before the window it watches.
class Render_fence {
public:
    void watch(QQuickWindow& window)
    {
        QObject::connect(&window, &QQuickWindow::afterRendering, &window,
                         [this] { frames_.fetch_add(1, std::memory_order_release); }, Qt::DirectConnection);
    }
    void acquire() const { frames_.load(std::memory_order_acquire); }

private:
    std::atomic<int> frames_{0};
};

// Frames are swapped on the render thread; they are counted on this one
// (a signal spy would share its state between the two threads).
class Frame_counter {
public:
    explicit Frame_counter(QQuickWindow& window, const Render_fence* fence = nullptr) : fence_(fence)
    {
        QObject::connect(&window, &QQuickWindow::frameSwapped, &receiver_, [this] { ++count_; },
                         Qt::QueuedConnection);
    }
    // True once the next frame was swapped, false after the deadline.
    bool wait(int milliseconds = 5000)
    {
        const int target = count_ + 1;
        const bool swapped = QTest::qWaitFor([&] { return count_ >= target; }, milliseconds);
        if (fence_)
            fence_->acquire();
        return swapped;
    }

private:
    const Render_fence* fence_;
    QObject receiver_;
    int count_ = 0;
};

// A window with the source image (kept in the window, beside the visible
// area, so it has a texture) and the scene item filling the window.
struct Scene_window {
    // The engine outlives the window, which deletes the objects it made.
    QQmlEngine engine;
    Render_fence fence;
    QQuickWindow window;
    QQuickItem* image = nullptr;
    QScene* scene = nullptr;
    std::unique_ptr<QQmlComponent> component;

    Scene_window(const std::string& image_path, std::shared_ptr<prj::model::Scene> model, QSize size, bool es)
    {
        fence.watch(window);
        // Uncovered pixels stay transparent in the grab.
        QSurfaceFormat format;
        format.setAlphaBufferSize(8);
        if (es) {
            format.setRenderableType(QSurfaceFormat::OpenGLES);
            format.setVersion(3, 0);
        }
        window.setFormat(format);
        window.setColor(Qt::transparent);
        window.resize(size);
        component = std::make_unique<QQmlComponent>(&engine);
        component->setData(QByteArray("import QtQuick 2.15\nImage { x: ") + QByteArray::number(size.width() + 10) +
                               " ; source: \"file://" + QByteArray::fromStdString(image_path) + "\" }",
                           QUrl());
        image = qobject_cast<QQuickItem*>(component->create());
        image->setParentItem(window.contentItem());
        image->setParent(&window);
        scene = new QScene(std::move(model), window.contentItem());
        scene->setBackBufferSize(size);
        auto views = scene->getViews();
        for (int i = 0; i < scene->viewCount(); ++i)
            views.at(&views, i)->getCamera()->setSource(image);
    }

    // The picture after the given number of frames (5 s each at most).
    QImage picture(int frames = 3)
    {
        Frame_counter swapped(window, &fence);
        window.show();
        for (int i = 0; i < frames; ++i) {
            scene->update();
            if (!swapped.wait(5000))
                break;
        }
        QImage grabbed = window.grabWindow().convertToFormat(QImage::Format_RGBA8888);
        fence.acquire();
        return grabbed;
    }
};

struct Comparison {
    double psnr = 0;
    double mae = 0;
    int compared = 0;
    int coverage_mismatches = 0;
    int blended = 0;
    int blend_outside = 0;
};

// Ours against nona's layer where one covers the pixel, between them where
// several do, skipping pixels within `margin` of an edge or seam of nona's coverage.
Comparison compare(const QImage& ours, const std::vector<QImage>& layers, int margin = 2)
{
    const int w = ours.width(), h = ours.height();
    auto count_at = [&](int x, int y) {
        int n = 0;
        for (const auto& l : layers)
            n += qAlpha(l.pixel(std::clamp(x, 0, w - 1), std::clamp(y, 0, h - 1))) > 127;
        return n;
    };
    auto mask_at = [&](int x, int y) {
        int m = 0;
        for (std::size_t i = 0; i < layers.size(); ++i)
            m |= (qAlpha(layers[i].pixel(std::clamp(x, 0, w - 1), std::clamp(y, 0, h - 1))) > 127) << i;
        return m;
    };
    Comparison result;
    double squared = 0, absolute = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int mask = mask_at(x, y);
            auto near_edge = [&](int r) {
                for (int dy = -r; dy <= r; ++dy)
                    for (int dx = -r; dx <= r; ++dx)
                        if (mask_at(x + dx, y + dy) != mask || x + dx < 0 || y + dy < 0 || x + dx >= w || y + dy >= h)
                            return true;
                return false;
            };
            const QRgb our = ours.pixel(x, y);
            const bool our_covered = qAlpha(our) > 127;
            if (our_covered != (mask != 0)) {
                if (!near_edge(1))
                    ++result.coverage_mismatches;
                continue;
            }
            if (mask == 0 || near_edge(margin))
                continue;
            const int n = count_at(x, y);
            if (n > 1) {
                // Overlaps blend by the cameras' masks (nona -m does not
                // blend): between the cameras' colours.
                ++result.blended;
                for (int c = 0; c < 3; ++c) {
                    int low = 255, high = 0;
                    for (const auto& l : layers)
                        if (qAlpha(l.pixel(x, y)) > 127) {
                            const int v = c == 0 ? qRed(l.pixel(x, y)) : c == 1 ? qGreen(l.pixel(x, y)) : qBlue(l.pixel(x, y));
                            low = std::min(low, v);
                            high = std::max(high, v);
                        }
                    const int v = c == 0 ? qRed(our) : c == 1 ? qGreen(our) : qBlue(our);
                    if (v < low - 2 || v > high + 2) {
                        ++result.blend_outside;
                        break;
                    }
                }
                continue;
            }
            double expected[3] = {0, 0, 0};
            for (const auto& l : layers) {
                const QRgb p = l.pixel(x, y);
                if (qAlpha(p) > 127) {
                    expected[0] += qRed(p) / double(n);
                    expected[1] += qGreen(p) / double(n);
                    expected[2] += qBlue(p) / double(n);
                }
            }
            const double got[3] = {double(qRed(our)), double(qGreen(our)), double(qBlue(our))};
            for (int c = 0; c < 3; ++c) {
                squared += (got[c] - expected[c]) * (got[c] - expected[c]);
                absolute += std::abs(got[c] - expected[c]);
            }
            ++result.compared;
        }
    const double samples = 3.0 * std::max(1, result.compared);
    result.mae = absolute / samples;
    result.psnr = 10 * std::log10(255.0 * 255.0 / std::max(squared / samples, 1e-12));
    return result;
}

// nona's layers (one per image line) of the script, rendered in `dir`
// where the script's images are.
void run_nona(const test::Temp_dir& dir, const std::string& pto, std::size_t images, std::vector<QImage>& layers)
{
    test::write_file_bytes(dir / "case.pto", pto);
    int status = 0;
    const auto output = test::run_command(
        "cd '" + dir.path().string() + "' && rm -f out*.png && timeout 60 nona -m PNG_m -o out case.pto 2>&1", status);
    ASSERT_EQ(status, 0) << output;
    for (std::size_t i = 0; i < images; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "out%04zu.png", i);
        QImage layer(QString::fromStdString((dir / name).string()));
        ASSERT_FALSE(layer.isNull()) << name << output;
        layers.push_back(layer.convertToFormat(QImage::Format_ARGB32));
    }
}

struct Nona_case {
    const char* name;
    // The panorama line's projection, field of view and size.
    const char* panorama;
    int width, height;
    // One image line's parameters per camera (width, height and the file
    // are added).
    std::vector<std::string> images;
    // nona cuts a circular fisheye's crop to its circle; ours keeps the
    // rectangle.
    bool same_coverage = true;
};

const Nona_case nona_cases[] = {
    {"rectilinear camera", "f2 v360", 360, 180, {"f0 v100 r0 p0 y0"}},
    {"circular fisheye camera", "f2 v360", 360, 180, {"f2 v180 r0 p0 y0"}},
    {"full-frame fisheye camera", "f2 v360", 360, 180, {"f3 v150 r0 p0 y0"}},
    {"equirectangular camera", "f2 v360", 360, 180, {"f4 v200 r0 p0 y0"}},
    {"stereographic camera", "f2 v360", 360, 180, {"f10 v150 r0 p0 y0"}},
    {"equisolid camera", "f2 v360", 360, 180, {"f21 v150 r0 p0 y0"}},
    {"yaw pitch roll", "f2 v360", 360, 180, {"f0 v100 r10 p-20 y30"}},
    {"pitched yaw", "f2 v360", 360, 180, {"f0 v100 r0 p30 y90"}},
    {"shift", "f2 v360", 360, 180, {"f0 v100 r0 p0 y0 d16 e-20"}},
    {"shear", "f2 v360", 360, 180, {"f0 v100 r0 p0 y0 g0.01 t0.02"}},
    {"distortion", "f2 v360", 360, 180, {"f0 v100 r0 p0 y0 a0.01 b-0.02 c0.03"}},
    {"crop", "f2 v360", 360, 180, {"f0 v100 r0 p0 y0 S10,140,5,100"}},
    {"crop, pitched and rolled", "f2 v360", 360, 180, {"f0 v100 r15 p25 y-20 S30,150,10,70"}},
    {"fisheye crop", "f2 v360", 360, 180, {"f2 v180 r0 p0 y0 S22,138,2,118"}, false},
    // A camera moved off the panorama's centre, looking at the plane one
    // unit in front of it.
    {"translation", "f2 v360", 360, 180, {"f0 v100 r0 p0 y0 TrX0.2 TrY-0.1 TrZ0.3"}},
    {"translation, turned", "f2 v360", 360, 180, {"f0 v100 r10 p20 y30 TrX-0.3 TrY0.2 TrZ-0.4"}},
    {"rectilinear panorama", "f0 v120", 300, 200, {"f0 v100 r10 p-20 y30"}},
    {"fisheye panorama", "f3 v180", 300, 300, {"f0 v100 r0 p10 y20"}},
    {"stereographic panorama", "f4 v180", 300, 300, {"f0 v100 r0 p10 y20"}},
    {"equisolid panorama", "f15 v180", 300, 300, {"f0 v100 r0 p10 y20"}},
    {"four cameras", "f2 v360", 400, 200,
     {"f0 v100 r0 p0 y0", "f0 v100 r0 p0 y90", "f0 v100 r0 p0 y180", "f0 v100 r0 p0 y-90"}},
};

class NonaComparison : public testing::TestWithParam<bool> {};

TEST_P(NonaComparison, ScenesLookAsNonaRendersThem)
{
    const bool es = GetParam();
    test::Temp_dir dir;
    const std::string image_path = (dir / "src.png").string();
    ASSERT_TRUE(source_image().save(QString::fromStdString(image_path)));
    for (const auto& c : nona_cases) {
        SCOPED_TRACE(c.name);
        std::string pto = std::string("p ") + c.panorama + " w" + std::to_string(c.width) + " h" +
                          std::to_string(c.height) + " n\"PNG_m\"\nm i5\n";
        for (const auto& image : c.images)
            pto += "i w" + std::to_string(source_width) + " h" + std::to_string(source_height) + " " + image +
                   " n\"src.png\"\n";
        std::vector<QImage> layers;
        ASSERT_NO_FATAL_FAILURE(run_nona(dir, pto, c.images.size(), layers));
        ASSERT_EQ(layers[0].size(), QSize(c.width, c.height));

        std::string report;
        auto setup = util::pto::parse(pto, [&](const std::string& r) { report = r; });
        ASSERT_TRUE(setup) << report;
        ASSERT_EQ(setup->scenes.size(), 1u);
        auto scene = std::make_shared<prj::model::Scene>(*setup->scenes.begin());
        Scene_window window(image_path, scene, QSize(c.width, c.height), es);
        ASSERT_EQ(window.scene->viewCount(), int(c.images.size()));
        const QImage ours = window.picture();
        ASSERT_EQ(ours.size(), QSize(c.width, c.height));
        if (es)
            EXPECT_TRUE(window.window.openglContext()->isOpenGLES());
        const auto result = compare(ours, layers);
        std::printf("%s%s: PSNR %.2f dB, MAE %.3f over %d pixels, %d coverage mismatches, %d of %d blended outside\n",
                    c.name, es ? " (ES)" : "", result.psnr, result.mae, result.compared, result.coverage_mismatches,
                    result.blend_outside, result.blended);
        EXPECT_EQ(result.blend_outside, 0);
        EXPECT_GT(result.compared, c.width * c.height / 20);
        EXPECT_GE(result.psnr, 35.0) << "MAE " << result.mae;
        EXPECT_LE(result.mae, 2.0) << "PSNR " << result.psnr;
        if (c.same_coverage)
            EXPECT_EQ(result.coverage_mismatches, 0);
        if (const char* keep = std::getenv("TAVIN_KEEP_PICTURES")) {
            ours.save(QString(keep) + "/" + c.name + (es ? "_es" : "") + "_ours.png");
            layers[0].save(QString(keep) + "/" + c.name + "_nona.png");
        }
    }
}

// Vignetting: a flat grey camera whose correction divides by
// Va + Vb·r² + Vc·r⁴ + Vd·r⁶. nona divides in the light of its camera
// response, which the model lacks; its linear response ("Rt1", a key our
// scripts do not carry) makes it divide the values as ours does. "Vm5"
// (radial, by division) is the correction the model knows.
struct Vignetting_case {
    const char* name;
    const char* panorama;
    int width, height;
    const char* image;
};

const Vignetting_case vignetting_cases[] = {
    {"centred fall-off", "f0 v100", 160, 120, "f0 v100 r0 p0 y0 Va1 Vb1.5 Vc1 Vd0 Vx0 Vy0"},
    {"shifted centre, turned camera", "f2 v120", 300, 200, "f0 v100 r5 p-5 y10 Va1 Vb1 Vc0.5 Vd0.5 Vx12 Vy-8"},
    {"crop, shifted centre, raised base", "f0 v100", 160, 120,
     "f0 v100 r0 p0 y0 S10,140,5,100 Va1.2 Vb0.8 Vc0.6 Vd0 Vx-10 Vy6"},
};

// Pixels 2 px or more inside both pictures' coverage.
std::vector<bool> inner_pixels(const QImage& ours, const QImage& nona)
{
    const int w = ours.width(), h = ours.height();
    std::vector<bool> inner(std::size_t(w) * h, false);
    auto covered = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < w && y < h && qAlpha(ours.pixel(x, y)) > 127 && qAlpha(nona.pixel(x, y)) > 127;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool all = true;
            for (int dy = -2; dy <= 2 && all; ++dy)
                for (int dx = -2; dx <= 2 && all; ++dx)
                    all = covered(x + dx, y + dy);
            inner[std::size_t(y) * w + x] = all;
        }
    return inner;
}

// The pixels at or above `level` times the picture's centre (brightest) value.
std::vector<bool> level_set(const QImage& picture, const std::vector<bool>& inner, double level)
{
    int centre = 0;
    for (std::size_t i = 0; i < inner.size(); ++i)
        if (inner[i])
            centre = std::max(centre, qGreen(picture.pixel(int(i) % picture.width(), int(i) / picture.width())));
    std::vector<bool> set(inner.size(), false);
    for (std::size_t i = 0; i < inner.size(); ++i)
        set[i] = inner[i] && qGreen(picture.pixel(int(i) % picture.width(), int(i) / picture.width())) >= level * centre;
    return set;
}

// Pixels of `a` farther than 1 px from every pixel of `b`.
int outside_by_more_than_a_pixel(const std::vector<bool>& a, const std::vector<bool>& b, int w)
{
    const int h = int(a.size()) / w;
    int outside = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!a[std::size_t(y) * w + x])
                continue;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx)
                    near = x + dx >= 0 && y + dy >= 0 && x + dx < w && y + dy < h && b[std::size_t(y + dy) * w + x + dx];
            outside += !near;
        }
    return outside;
}

// Each level's contour (where the picture, normalised to its centre value,
// crosses the level) lies within 1 px of nona's: each picture's pixels at
// or above the level are within 1 px of the other's.
TEST_P(NonaComparison, VignettingFallsOffAlongNonasContours)
{
    const bool es = GetParam();
    test::Temp_dir dir;
    const std::string image_path = (dir / "grey.png").string();
    QImage grey(source_width, source_height, QImage::Format_RGB888);
    grey.fill(qRgb(200, 200, 200));
    ASSERT_TRUE(grey.save(QString::fromStdString(image_path)));
    for (const auto& c : vignetting_cases) {
        SCOPED_TRACE(c.name);
        const std::string head = std::string("p ") + c.panorama + " w" + std::to_string(c.width) + " h" +
                                 std::to_string(c.height) + " n\"PNG_m\"\nm i5\ni w" + std::to_string(source_width) +
                                 " h" + std::to_string(source_height) + " " + c.image + " Vm5";
        std::vector<QImage> layers;
        ASSERT_NO_FATAL_FAILURE(run_nona(dir, head + " Rt1 n\"grey.png\"\n", 1, layers));
        const QImage& nona = layers[0];
        ASSERT_EQ(nona.size(), QSize(c.width, c.height));

        std::string report;
        auto setup = util::pto::parse(head + " n\"grey.png\"\n", [&](const std::string& r) { report = r; });
        ASSERT_TRUE(setup) << report;
        Scene_window window(image_path, std::make_shared<prj::model::Scene>(*setup->scenes.begin()),
                            QSize(c.width, c.height), es);
        const QImage ours = window.picture();
        ASSERT_EQ(ours.size(), nona.size());

        const auto inner = inner_pixels(ours, nona);
        const auto compared = std::count(inner.begin(), inner.end(), true);
        ASSERT_GT(compared, c.width * c.height / 4);
        int crossed = 0;
        for (const double level : {0.9, 0.8, 0.7, 0.6, 0.5}) {
            const auto our_set = level_set(ours, inner, level), nona_set = level_set(nona, inner, level);
            const auto inside = std::count(nona_set.begin(), nona_set.end(), true);
            // Levels the picture does not fall to have no contour.
            if (inside == compared)
                continue;
            ++crossed;
            const int our_stray = outside_by_more_than_a_pixel(our_set, nona_set, c.width);
            const int nona_stray = outside_by_more_than_a_pixel(nona_set, our_set, c.width);
            std::printf("%s%s, level %.1f: %d of ours and %d of nona's pixels beyond 1 px of the other's\n", c.name,
                        es ? " (ES)" : "", level, our_stray, nona_stray);
            EXPECT_EQ(our_stray, 0) << "level " << level;
            EXPECT_EQ(nona_stray, 0) << "level " << level;
        }
        EXPECT_GE(crossed, 3);
        if (const char* keep = std::getenv("TAVIN_KEEP_PICTURES")) {
            ours.save(QString(keep) + "/vignetting " + c.name + (es ? "_es" : "") + "_ours.png");
            nona.save(QString(keep) + "/vignetting " + c.name + "_nona.png");
        }
    }
}

// A dynamic field of view reaches the picture through its uniform; a
// change of projection rebuilds the scene once.
TEST(SceneRenderer, DynamicChangesRefreshStructuralOnesRebuildOnce)
{
    test::Temp_dir dir;
    const std::string image_path = (dir / "src.png").string();
    ASSERT_TRUE(source_image().save(QString::fromStdString(image_path)));
    auto setup = util::pto::parse("p f2 w360 h180 v360\ni w160 h120 f0 v100 r0 p0 y0 n\"src.png\"\n",
                                  [](const std::string& r) { FAIL() << r; });
    ASSERT_TRUE(setup);
    auto scene = std::make_shared<prj::model::Scene>(*setup->scenes.begin());
    (*scene->views.begin())->intrinsic->fov.dynamic = true;
    Scene_window window(image_path, scene, QSize(360, 180), false);
    const QImage before = window.picture();
    const auto links = scenegraph::QViewRenderer::links(), rebuilds = scenegraph::QSceneRenderer::rebuilds();

    auto views = window.scene->getViews();
    model::QIntrinsic* lens = views.at(&views, 0)->getIntrinsic();
    model::optic::QFieldOfView fov;
    fov.value = M_PI;
    fov.ratio = 0.5;
    lens->setFov(fov);
    const QImage zoomed = window.picture();
    EXPECT_NE(zoomed, before);
    EXPECT_EQ(scenegraph::QViewRenderer::links(), links);
    EXPECT_EQ(scenegraph::QSceneRenderer::rebuilds(), rebuilds);

    lens->setProjection(model::optic::QProjection::FISHEYE_EQUIDISTANT);
    const QImage rebuilt = window.picture();
    EXPECT_NE(rebuilt, zoomed);
    EXPECT_EQ(scenegraph::QViewRenderer::links(), links + 1);
    EXPECT_EQ(scenegraph::QSceneRenderer::rebuilds(), rebuilds + 1);

    // Without views nothing is left of the picture.
    views.clear(&views);
    const QImage cleared = window.picture();
    EXPECT_EQ(qAlpha(cleared.pixel(180, 90)), 0);
}

// A camera turned through its dynamic pose leaves nothing where it was:
// the picture equals that of a scene built with the camera there, for a
// scene of one view (drawn straight into the item) and of two (composed).
TEST(SceneRenderer, TurnedCameraLeavesNothingBehind)
{
    test::Temp_dir dir;
    const std::string image_path = (dir / "src.png").string();
    ASSERT_TRUE(source_image().save(QString::fromStdString(image_path)));
    const auto scene_with = [](const std::string& images) {
        auto setup = util::pto::parse("p f2 w360 h180 v360\n" + images, [](const std::string& r) { FAIL() << r; });
        auto scene = std::make_shared<prj::model::Scene>(*setup->scenes.begin());
        for (const auto& view : scene->views)
            view->camera->extrinsic->orientation.dynamic = true;
        return scene;
    };
    const std::string moving = "i w160 h120 f0 v60 r0 p10 y-90 n\"src.png\"\n";
    const std::string there = "i w160 h120 f0 v60 r0 p10 y0 n\"src.png\"\n";
    const std::string still = "i w160 h120 f0 v60 r0 p0 y150 n\"src.png\"\n";
    for (const std::string& others : {std::string(), still}) {
        SCOPED_TRACE(others.empty() ? "one view" : "two views");
        Scene_window window(image_path, scene_with(moving + others), QSize(360, 180), false);
        const QImage before = window.picture();
        const auto rebuilds = scenegraph::QSceneRenderer::rebuilds();
        auto views = window.scene->getViews();
        model::QExtrinsic* pose = nullptr;
        for (int i = 0; i < window.scene->viewCount(); ++i) {
            auto* extrinsic = views.at(&views, i)->getCamera()->getExtrinsic();
            const auto euler = boost::get<prj::model::spatial::rotation::Euler>(
                extrinsic->getModel()->orientation.rotation);
            if (std::abs(std::abs(euler.yaw) - M_PI / 2) < 1e-6)
                pose = extrinsic;
        }
        ASSERT_TRUE(pose);
        auto euler = boost::get<prj::model::spatial::rotation::Euler>(pose->getModel()->orientation.rotation);
        euler.yaw = 0;
        pose->setOrientation(QVariant::fromValue(model::spatial::rotation::QEuler(euler)));
        const QImage turned = window.picture();
        EXPECT_EQ(scenegraph::QSceneRenderer::rebuilds(), rebuilds);

        Scene_window expected(image_path, scene_with(there + others), QSize(360, 180), false);
        const QImage wanted = expected.picture();
        EXPECT_NE(turned, before);
        int differing = 0;
        for (int y = 0; y < wanted.height(); ++y)
            for (int x = 0; x < wanted.width(); ++x)
                differing += turned.pixel(x, y) != wanted.pixel(x, y);
        EXPECT_EQ(differing, 0);
    }
}

// A marker drawn into a full-sphere camera at a known yaw and pitch is read
// back there by pointToSpherical at the marker's centre in the picture.
TEST(SceneRenderer, PointToSphericalFindsRenderedMarkers)
{
    namespace pm = prj::model;
    constexpr double deg = M_PI / 180;
    struct View_spec {
        double yaw, pitch, roll; // model angles, degrees
        pm::image::Plane plane;
    };
    struct Case {
        const char* name;
        std::vector<View_spec> views;
        double marker_yaw, marker_pitch; // degrees, as pointToSpherical reads them
    };
    const Case cases[] = {
        {"level", {{0, 0, 0, {}}}, 20, 10},
        {"pitched", {{0, 30, 0, {}}}, 15, 40},
        {"rolled", {{0, 0, 30, {}}}, -20, 15},
        {"yawed and pitched", {{-60, -20, 0, {}}}, 70, -30},
        {"partial planes, right half",
         {{45, 0, 0, {false, 0, 0, 0.5, 1}}, {-45, 0, 0, {false, 0.5, 0, 0.5, 1}}}, 50, 5},
        {"partial planes, left half",
         {{45, 0, 0, {false, 0, 0, 0.5, 1}}, {-45, 0, 0, {false, 0.5, 0, 0.5, 1}}}, -40, -12},
    };
    test::Temp_dir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Equirectangular source, 4 px per degree, x right from yaw -180,
        // y down from pitch 90; a Gaussian dot at the marker.
        const int sw = 1440, sh = 720;
        QImage source(sw, sh, QImage::Format_RGB888);
        const double mx = (c.marker_yaw + 180) * 4, my = (90 - c.marker_pitch) * 4;
        for (int y = 0; y < sh; ++y)
            for (int x = 0; x < sw; ++x) {
                const double d2 = (x + 0.5 - mx) * (x + 0.5 - mx) + (y + 0.5 - my) * (y + 0.5 - my);
                const int v = int(std::lround(255 * std::exp(-d2 / (2 * 2.0 * 2.0))));
                source.setPixel(x, y, qRgb(v, v, v));
            }
        const std::string path = (dir / (std::string(c.name) + ".png")).string();
        ASSERT_TRUE(source.save(QString::fromStdString(path)));

        auto camera = std::make_shared<pm::Camera>();
        camera->intrinsic->projection = pm::optic::Projection::EQUIRECTANGULAR;
        camera->intrinsic->fov = {false, 2 * M_PI, 0.5};
        auto scene = std::make_shared<pm::Scene>();
        for (const auto& spec : c.views) {
            auto view = std::make_shared<pm::View>();
            view->camera = camera;
            view->intrinsic->projection = pm::optic::Projection::RECTILINEAR;
            view->intrinsic->fov = {false, 90 * deg, 0.75 * spec.plane.height / (spec.plane.width * double(c.views.size()))};
            view->extrinsic->orientation.rotation = pm::spatial::rotation::Euler{
                pm::spatial::rotation::Euler_order::YPR, spec.yaw * deg, spec.roll * deg, spec.pitch * deg};
            view->image_plane = spec.plane;
            scene->views.insert(view);
        }
        Scene_window window(path, scene, QSize(400 * int(c.views.size()), 300), false);
        const QImage picture = window.picture();
        double sum = 0, sx = 0, sy = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const double v = qGray(picture.pixel(x, y));
                if (v < 16)
                    continue;
                sum += v;
                sx += v * (x + 0.5);
                sy += v * (y + 0.5);
            }
        ASSERT_GT(sum, 0) << "marker not drawn";
        const QVector2D got = window.scene->pointToSpherical(QPointF(sx / sum, sy / sum));
        std::printf("%s: marker (%.1f, %.1f) read (%.3f, %.3f)\n", c.name, c.marker_yaw, c.marker_pitch, got.x(), got.y());
        EXPECT_NEAR(got.x(), c.marker_yaw, 0.2);
        EXPECT_NEAR(got.y(), c.marker_pitch, 0.2);
    }
}

// A project parsed from a file and shown through a setup object, as the
// operator's window does; then the GUI thread replaces views, sources and
// the whole content every frame while the render thread draws.
TEST(SetupWindow, ShowsAParsedProjectAndSurvivesReplacementsEveryFrame)
{
    test::Temp_dir dir;
    const std::string image_path = (dir / "src.png").string();
    ASSERT_TRUE(source_image().save(QString::fromStdString(image_path)));
    std::string report;
    auto parsed = util::pto::parse(test::read_file_bytes(test::source_root() + "/tests/data/pto/pose.pto"),
                                   [&](const std::string& r) { report = r; });
    ASSERT_TRUE(parsed) << report;
    // The engine outlives the window, which deletes the objects it made.
    QQmlEngine engine;
    Render_fence fence;
    QQuickWindow window;
    fence.watch(window);
    window.resize(600, 300);
    QQmlComponent component(&engine);
    component.setData(QByteArray("import QtQuick 2.15\nItem { Image { x: 700; source: \"file://") +
                          QByteArray::fromStdString(image_path) + "\" }\n Rectangle { x: 900; width: 50; height: 40; "
                          "color: \"red\"; layer.enabled: true } }",
                      QUrl());
    auto* holder = qobject_cast<QQuickItem*>(component.create());
    ASSERT_TRUE(holder);
    holder->setParentItem(window.contentItem());
    holder->setParent(&window);
    QQuickItem* sources[2] = {holder->childItems().at(0), holder->childItems().at(1)};

    auto* setup = new model::QSetup(std::shared_ptr<prj::model::Setup>(std::move(parsed)), window.contentItem());
    setup->setSize({600, 300});
    auto feed = [&](int frame) {
        for (int i = 0; i < setup->getCameras()->count(); ++i)
            qobject_cast<model::QCamera*>(setup->getCameras()->get(i))->setSource(sources[(frame + i) % 2]);
        for (int i = 0; i < setup->getScenes()->count(); ++i)
            qobject_cast<model::QScene*>(setup->getScenes()->get(i))->setBackBufferSize(window.size());
    };
    feed(0);
    ASSERT_EQ(setup->getScenes()->count(), 1);
    ASSERT_EQ(setup->getViews()->count(), 3);

    Frame_counter swapped(window, &fence);
    window.show();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(swapped.wait(5000));
    const QImage picture = window.grabWindow();
    if (const char* keep = std::getenv("TAVIN_KEEP_PICTURES"))
        picture.save(QString(keep) + "/setup_pose.png");
    int covered = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            covered += qGray(picture.pixel(x, y)) > 8;
    EXPECT_GT(covered, 600 * 300 / 50);

    // A small protobuf setup: one view of one camera.
    auto uid = [](char c) { return std::string(16, c); };
    pb::projection::Setup message;
    auto* camera = message.add_cameras();
    camera->set_uid(uid('c'));
    camera->set_intrinsic(uid('i'));
    camera->set_extrinsic(uid('e'));
    message.add_intrinsics()->set_uid(uid('i'));
    message.add_extrinsics()->set_uid(uid('e'));
    auto* v = message.add_views();
    v->set_uid(uid('v'));
    v->set_camera(uid('c'));
    v->set_intrinsic(uid('i'));
    v->set_extrinsic(uid('e'));
    message.add_scenes()->add_views(uid('v'));

    for (int frame = 1; frame <= 40; ++frame) {
        if (frame % 10 == 0)
            setup->initialize(message);
        feed(frame);
        // The scene's views taken out and put back in turn.
        auto* scene = qobject_cast<model::QScene*>(setup->getScenes()->get(0));
        auto views = scene->getViews();
        std::vector<model::QView*> kept;
        for (int i = 0; i < scene->viewCount(); ++i)
            kept.push_back(views.at(&views, i));
        views.clear(&views);
        for (auto it = kept.rbegin(); it != kept.rend(); ++it)
            views.append(&views, *it);
        scene->update();
        ASSERT_TRUE(swapped.wait(5000)) << "frame " << frame;
    }
    EXPECT_EQ(setup->getViews()->count(), 1);
    delete setup;
    window.update();
    EXPECT_TRUE(swapped.wait(5000));
}

// Remote input decides how many views a scene has: the layers stop at 32
// with one Warning, and a view with an empty link gets none.
TEST(SceneRenderer, LayersAreBoundedAndEmptyLinksLeftOut)
{
    test::Temp_dir dir;
    const std::string image_path = (dir / "src.png").string();
    ASSERT_TRUE(source_image().save(QString::fromStdString(image_path)));
    std::string pto = "p f2 w360 h180 v360\n";
    for (int i = 0; i < 1000; ++i)
        pto += "i w160 h120 f0 v20 r0 p0 y" + std::to_string(i % 360 - 180) + " n\"src.png\"\n";
    auto setup = util::pto::parse(pto, [](const std::string& r) { FAIL() << r; });
    ASSERT_TRUE(setup);
    auto scene = std::make_shared<prj::model::Scene>(*setup->scenes.begin());
    auto broken = std::make_shared<prj::model::View>();
    broken->extrinsic.reset();
    scene->views.insert(broken);
    test::Log_capture log;
    Scene_window window(image_path, scene, QSize(360, 180), false);
    EXPECT_EQ(window.scene->viewCount(), 1000);
    const QImage picture = window.picture();
    // The first 32 look at yaw -180 to -149.
    EXPECT_EQ(qAlpha(picture.pixel(15, 90)), 255);
    EXPECT_EQ(qAlpha(picture.pixel(180, 90)), 0);
    int bounded = 0, left_out = 0;
    for (const auto& text : log.texts()) {
        bounded += text.find("shows 32 of its 1000 views") != std::string::npos;
        left_out += text.find("View " + boost::uuids::to_string(broken->uid) + " is left out") != std::string::npos;
    }
    EXPECT_EQ(bounded, 1);
    EXPECT_EQ(left_out, 1);
}

INSTANTIATE_TEST_SUITE_P(Contexts, NonaComparison, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "OpenGlEs" : "DesktopGl"; });

} // namespace
} // namespace tavin::prj::qt
