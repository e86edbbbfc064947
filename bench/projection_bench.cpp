// Projection throughput of the scene item, frames driven by
// QQuickRenderControl (no display refresh cap), against FFmpeg's v360
// filter and Hugin's nona on the same work. One line per case:
//
//   projection e2r 3840x1920 1920x1080 ours_fps A gl_ms T v360_fps B ratio A/B
//   projection testsrc2 3840x1920 fps C              (the baseline's source alone)
//   projection multicam 4 WxH ours_fps A nona_fps B ratio A/B
//   projection e2r-steps wall_ms|cpu_ms upload U view V qt_clear C qt_draw D readback R other O frame F
//
// e2r: per frame a new 3840x1920 equirectangular upload, one 90° rectilinear
// view, the picture read back. multicam: four 1920x1080 cameras uploaded
// per frame into an equirectangular panorama, read back; nona renders the
// same project from PNG files into an uncompressed TIFF. Each source is
// uploaded into one texture allocated at the start, in its stored byte order.
// e2r-steps (run only when named) splits the e2r frame with a glFinish after
// each step: the upload, the view drawn into the item's framebuffer, Qt
// Quick's clear of the window and its draw of the item's texture, the
// readback; "frame" is an unsplit frame. cpu_ms counts every thread of the
// process (the rasterizer's included); with LP_NUM_THREADS=0 under taskset
// on one core it is the work per step, which load disturbs little.
//
// Run it under a display: tools/with-display.sh build/bin/projection_bench [e2r] [multicam]

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include <QGuiApplication>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLTimerQuery>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickRenderControl>
#include <QQuickWindow>
#include <QSGTexture>
#include <QSGTextureProvider>

#include "support/processor_time.h"
#include "tavin/log/logger.h"
#include "tavin/prj/model/setup.h"
#include "tavin/prj/model/view.h"
#include "tavin/prj/qt/model/q_scene.h"
#include "tavin/prj/util/pto/pto_import.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace pm = tavin::prj::model;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A texture allocated once, at the images' size, in their byte order, with
// one level: every upload is a plain copy of the image's bytes into it.
class Upload_texture : public QSGTexture {
public:
    explicit Upload_texture(QSize size) : size_(size)
    {
        auto* gl = QOpenGLContext::currentContext()->functions();
        gl->glGenTextures(1, &id_);
        gl->glBindTexture(GL_TEXTURE_2D, id_);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.width(), size.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         nullptr);
    }
    ~Upload_texture() override
    {
        if (auto* context = QOpenGLContext::currentContext())
            context->functions()->glDeleteTextures(1, &id_);
    }

    void upload(const QImage& image)
    {
        auto* gl = QOpenGLContext::currentContext()->functions();
        gl->glBindTexture(GL_TEXTURE_2D, id_);
        gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, image.width(), image.height(), GL_RGBA, GL_UNSIGNED_BYTE,
                            image.constBits());
    }

    int textureId() const override { return int(id_); }
    QSize textureSize() const override { return size_; }
    bool hasAlphaChannel() const override { return false; }
    bool hasMipmaps() const override { return false; }
    void bind() override { QOpenGLContext::currentContext()->functions()->glBindTexture(GL_TEXTURE_2D, id_); }

private:
    QSize size_;
    GLuint id_ = 0;
};

// Hands out the texture of the image it was last given, uploaded anew each
// time the image changes.
class Upload_provider : public QSGTextureProvider {
public:
    QSGTexture* texture() const override { return texture_.get(); }
    std::unique_ptr<Upload_texture> texture_;
};

// Wall and process CPU time per step of a frame, a glFinish closing each.
class Step_clock {
public:
    static constexpr int steps = 6;
    const char* const names[steps] = {"upload", "view", "qt_clear", "qt_draw", "readback", "other"};

    // Ends the running step (none for -1), starts the next.
    void mark(int step)
    {
        QOpenGLContext::currentContext()->functions()->glFinish();
        const auto now = Clock::now();
        const double cpu = tavin::bench::processor_seconds();
        if (step >= 0) {
            wall[step] += std::chrono::duration<double>(now - last_).count();
            cpu_time[step] += cpu - last_cpu_;
        }
        last_ = now;
        last_cpu_ = cpu;
    }

    double wall[steps] = {}, cpu_time[steps] = {};

private:
    Clock::time_point last_;
    double last_cpu_ = 0;
};

class Upload_item : public QQuickItem {
public:
    explicit Upload_item(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents); }
    ~Upload_item() override { delete provider_; }

    void show(const QImage* image)
    {
        image_ = image;
        update();
    }

    bool isTextureProvider() const override { return true; }
    QSGTextureProvider* textureProvider() const override
    {
        if (!provider_)
            provider_ = new Upload_provider;
        return provider_;
    }

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override
    {
        textureProvider();
        if (image_) {
            if (!provider_->texture_ || provider_->texture_->textureSize() != image_->size())
                provider_->texture_ = std::make_unique<Upload_texture>(image_->size());
            if (step_clock)
                step_clock->mark(5);
            provider_->texture_->upload(*image_);
            if (step_clock)
                step_clock->mark(0);
            Q_EMIT provider_->textureChanged();
        }
        delete old;
        return nullptr;
    }

public:
    Step_clock* step_clock = nullptr;

private:
    const QImage* image_ = nullptr;
    mutable Upload_provider* provider_ = nullptr;
};

// A scene item in a window drawn offscreen into a framebuffer object.
class Offscreen_scene {
public:
    Offscreen_scene(std::shared_ptr<pm::Scene> model, QSize size) : size_(size)
    {
        QSurfaceFormat format;
        format.setAlphaBufferSize(8);
        format.setDepthBufferSize(24);
        format.setStencilBufferSize(8);
        context_.setFormat(format);
        if (!context_.create())
            throw std::runtime_error("no OpenGL context");
        surface_.setFormat(context_.format());
        surface_.create();
        context_.makeCurrent(&surface_);
        window_ = std::make_unique<QQuickWindow>(&control_);
        window_->setGeometry(0, 0, size.width(), size.height());
        window_->contentItem()->setSize(size);
        fbo_ = std::make_unique<QOpenGLFramebufferObject>(size, QOpenGLFramebufferObject::CombinedDepthStencil);
        window_->setRenderTarget(fbo_.get());
        control_.initialize(&context_);
        scene_ = new tavin::prj::qt::model::QScene(std::move(model), window_->contentItem());
        scene_->setBackBufferSize(size);
        auto views = scene_->getViews();
        for (int i = 0; i < scene_->viewCount(); ++i) {
            auto* camera = views.at(&views, i)->getCamera();
            auto* source = sources_.emplace_back(new Upload_item(window_->contentItem()));
            source->setSize({1, 1});
            source->setX(size.width() + 10);
            camera->setSource(source);
        }
        timer_ = std::make_unique<QOpenGLTimerQuery>();
        timer_->create();
        pixels_.resize(std::size_t(size.width()) * size.height() * 4);
    }

    ~Offscreen_scene()
    {
        context_.makeCurrent(&surface_);
        delete scene_;
        for (auto* source : sources_)
            delete source;
        timer_.reset();
        window_.reset();
        fbo_.reset();
    }

    // One frame with the given source images (one per view); the GPU time
    // of the frame is added to gpu_ns.
    void frame(const std::vector<const QImage*>& images, double& gpu_ns)
    {
        for (std::size_t i = 0; i < sources_.size(); ++i)
            sources_[i]->show(images[i % images.size()]);
        scene_->update();
        control_.polishItems();
        control_.sync();
        timer_->begin();
        control_.render();
        auto* gl = context_.functions();
        fbo_->bind();
        gl->glReadPixels(0, 0, size_.width(), size_.height(), GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
        timer_->end();
        gpu_ns += double(timer_->waitForResult());
    }

    // One e2r frame split into steps by `clock` (Step_clock's names). The
    // item draws its framebuffer on beforeRendering, after the scene
    // renderer's own handler and before this one; Qt Quick then clears the
    // window's target and starts its pass.
    void frame_steps(const std::vector<const QImage*>& images, Step_clock& clock)
    {
        if (!steps_watched_) {
            steps_watched_ = true;
            QObject::connect(window_.get(), &QQuickWindow::beforeRendering, window_.get(),
                             [this] { if (clock_) clock_->mark(1); }, Qt::DirectConnection);
            QObject::connect(window_.get(), &QQuickWindow::beforeRenderPassRecording, window_.get(),
                             [this] { if (clock_) clock_->mark(2); }, Qt::DirectConnection);
            QObject::connect(window_.get(), &QQuickWindow::afterRendering, window_.get(),
                             [this] { if (clock_) clock_->mark(3); }, Qt::DirectConnection);
        }
        clock_ = &clock;
        for (auto* source : sources_)
            source->step_clock = &clock;
        clock.mark(-1);
        for (std::size_t i = 0; i < sources_.size(); ++i)
            sources_[i]->show(images[i % images.size()]);
        scene_->update();
        control_.polishItems();
        control_.sync();
        clock.mark(5);
        control_.render();
        clock.mark(5);
        fbo_->bind();
        context_.functions()->glReadPixels(0, 0, size_.width(), size_.height(), GL_RGBA, GL_UNSIGNED_BYTE,
                                           pixels_.data());
        clock.mark(4);
        for (auto* source : sources_)
            source->step_clock = nullptr;
        clock_ = nullptr;
    }

    // Whether the picture holds anything but transparent black.
    bool drew() const
    {
        for (std::size_t i = 3; i < pixels_.size(); i += 4)
            if (pixels_[i] != 0)
                return true;
        return false;
    }

private:
    QSize size_;
    QOpenGLContext context_;
    QOffscreenSurface surface_;
    QQuickRenderControl control_;
    std::unique_ptr<QQuickWindow> window_;
    std::unique_ptr<QOpenGLFramebufferObject> fbo_;
    tavin::prj::qt::model::QScene* scene_ = nullptr;
    std::vector<Upload_item*> sources_;
    std::unique_ptr<QOpenGLTimerQuery> timer_;
    std::vector<unsigned char> pixels_;
    bool steps_watched_ = false;
    Step_clock* clock_ = nullptr;
};

// Frames per second of a command that makes `frames` frames (or of `runs`
// runs of it), by wall clock.
double command_fps(const std::string& command, int frames)
{
    const auto start = Clock::now();
    if (std::system(command.c_str()) != 0) {
        std::cerr << "failed: " << command << '\n';
        return 0;
    }
    return frames / seconds_since(start);
}

// In R, G, B, A byte order: the order the textures are stored in, so an
// upload is a plain copy (B, G, R, A bytes cost a swizzle per pixel).
QImage pattern(QSize size, int seed)
{
    QImage image(size, QImage::Format_RGBX8888);
    for (int y = 0; y < size.height(); ++y) {
        uchar* pixel = image.scanLine(y);
        for (int x = 0; x < size.width(); ++x, pixel += 4) {
            pixel[0] = uchar(x * 7 + seed * 31);
            pixel[1] = uchar(y * 5 + seed * 17);
            pixel[2] = uchar((x + y) * 3 + seed);
            pixel[3] = 255;
        }
    }
    return image;
}

const QSize e2r_source(3840, 1920), e2r_output(1920, 1080);

// One 90° rectilinear view of an equirectangular camera.
std::shared_ptr<pm::Scene> e2r_scene()
{
    auto scene = std::make_shared<pm::Scene>();
    auto view = std::make_shared<pm::View>();
    view->camera->intrinsic->projection = pm::optic::Projection::EQUIRECTANGULAR;
    view->camera->intrinsic->fov = {false, 2 * M_PI, 0.5};
    view->intrinsic->projection = pm::optic::Projection::RECTILINEAR;
    view->intrinsic->fov = {false, M_PI / 2, 1080.0 / 1920.0};
    scene->views.insert(view);
    return scene;
}

void e2r()
{
    constexpr int frames = 150;
    // Two images in turn: every frame uploads a whole new texture.
    const QImage a = pattern(e2r_source, 1), b = pattern(e2r_source, 2);
    Offscreen_scene offscreen(e2r_scene(), e2r_output);
    double gpu_ns = 0;
    offscreen.frame({&a}, gpu_ns); // warm-up: programs linked, layers made
    if (!offscreen.drew())
        std::cerr << "e2r: nothing drawn\n";
    gpu_ns = 0;
    const auto start = Clock::now();
    for (int i = 0; i < frames; ++i)
        offscreen.frame({i % 2 ? &a : &b}, gpu_ns);
    const double ours = frames / seconds_since(start);
    const double v360 = command_fps("ffmpeg -v error -nostdin -f lavfi -i testsrc2=size=3840x1920 -frames:v 150 "
                                    "-vf v360=e:flat:h_fov=90:v_fov=60:w=1920:h=1080 -f null -",
                                    frames);
    const double testsrc =
        command_fps("ffmpeg -v error -nostdin -f lavfi -i testsrc2=size=3840x1920 -frames:v 150 -f null -", frames);
    std::printf("projection e2r 3840x1920 1920x1080 ours_fps %.1f gl_ms %.2f v360_fps %.1f ratio %.2f\n", ours,
                gpu_ns / frames / 1e6, v360, v360 > 0 ? ours / v360 : 0.0);
    std::printf("projection testsrc2 3840x1920 fps %.1f\n", testsrc);
    std::fflush(stdout);
}

// Unsplit and split frames in turn, so both see the same load.
void e2r_steps()
{
    constexpr int frames = 60;
    const QImage a = pattern(e2r_source, 1), b = pattern(e2r_source, 2);
    Offscreen_scene offscreen(e2r_scene(), e2r_output);
    double gpu_ns = 0;
    offscreen.frame({&a}, gpu_ns);
    Step_clock clock;
    double frame_wall = 0, frame_cpu = 0;
    for (int i = 0; i < frames; ++i) {
        const auto start = Clock::now();
        const double cpu = tavin::bench::processor_seconds();
        offscreen.frame({i % 2 ? &a : &b}, gpu_ns);
        frame_wall += seconds_since(start);
        frame_cpu += tavin::bench::processor_seconds() - cpu;
        offscreen.frame_steps({i % 2 ? &b : &a}, clock);
    }
    const auto line = [&](const char* kind, const double* times, double frame) {
        std::printf("projection e2r-steps %s", kind);
        for (int i = 0; i < Step_clock::steps; ++i)
            std::printf(" %s %.2f", clock.names[i], times[i] / frames * 1e3);
        std::printf(" frame %.2f\n", frame / frames * 1e3);
    };
    line("wall_ms", clock.wall, frame_wall);
    line("cpu_ms", clock.cpu_time, frame_cpu);
    std::fflush(stdout);
}

void multicam(QSize panorama, const std::filesystem::path& dir)
{
    constexpr int frames = 30, nona_runs = 3;
    const QSize camera(1920, 1080);
    std::string pto = "p f2 v360 w" + std::to_string(panorama.width()) + " h" + std::to_string(panorama.height()) +
                      " n\"TIFF\"\nm i5\n";
    std::vector<QImage> images;
    for (int i = 0; i < 4; ++i) {
        images.push_back(pattern(camera, i));
        const std::string name = "cam" + std::to_string(i) + ".png";
        images.back().convertToFormat(QImage::Format_RGB888).save(QString::fromStdString((dir / name).string()), "PNG", 100);
        pto += "i w1920 h1080 f0 v100 r0 p0 y" + std::to_string(i * 90 - 180) + " n\"" + name + "\"\n";
    }
    std::ofstream(dir / "multicam.pto") << pto;
    auto setup = tavin::prj::util::pto::parse(pto, [](const std::string& report) { std::cerr << report << '\n'; });
    if (!setup || setup->scenes.empty()) {
        std::cerr << "multicam: the project does not parse\n";
        return;
    }
    auto scene = std::make_shared<pm::Scene>(*setup->scenes.begin());
    double ours = 0;
    {
        Offscreen_scene offscreen(scene, panorama);
        std::vector<const QImage*> sources;
        for (const auto& image : images)
            sources.push_back(&image);
        std::vector<const QImage*> turned(sources.rbegin(), sources.rend());
        double gpu_ns = 0;
        offscreen.frame(sources, gpu_ns);
        if (!offscreen.drew())
            std::cerr << "multicam: nothing drawn\n";
        const auto start = Clock::now();
        for (int i = 0; i < frames; ++i)
            offscreen.frame(i % 2 ? sources : turned, gpu_ns);
        ours = frames / seconds_since(start);
    }
    std::string runs = "cd '" + dir.string() + "'";
    for (int i = 0; i < nona_runs; ++i)
        runs += " && nona -m TIFF -z NONE -o out multicam.pto >/dev/null";
    const double nona = command_fps(runs, nona_runs);
    std::printf("projection multicam 4 %dx%d ours_fps %.1f nona_fps %.2f ratio %.1f\n", panorama.width(),
                panorama.height(), ours, nona, nona > 0 ? ours / nona : 0.0);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    const auto sink = tavin::log::add_stdout_sink(std::cerr, tavin::log::Severity::Warning);
    QGuiApplication application(argc, argv);
    // Qt Quick's own types (an item's layer among them) are registered by
    // its QML module, as in the program.
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick 2.15\nItem {}", QUrl());
    delete component.create();
    const auto dir = std::filesystem::temp_directory_path() / ("projection_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Arguments name the cases to run (e2r, multicam, e2r-steps); none runs
    // the first two.
    const QStringList cases = application.arguments().mid(1);
    try {
        if (cases.isEmpty() || cases.contains("e2r"))
            e2r();
        if (cases.contains("e2r-steps"))
            e2r_steps();
        if (cases.isEmpty() || cases.contains("multicam")) {
            multicam({2048, 1024}, dir);
            multicam({4096, 2048}, dir);
        }
    } catch (const std::exception& e) {
        std::cerr << "projection_bench: " << e.what() << '\n';
        std::filesystem::remove_all(dir);
        return 1;
    }
    std::filesystem::remove_all(dir);
    return 0;
}
