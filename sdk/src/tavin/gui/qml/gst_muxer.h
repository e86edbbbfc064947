#pragma once
// tavin::gui::qml::Gst_muxer: the recorder's pipeline
//
//   appsrc ! videoconvert ! video/x-raw,format=I420 ! x264enc ! mp4mux ! filesink
//
// run by the GStreamer pipeline runner. The render thread reads the
// recorded texture back after every rendered frame (after_rendering) while
// the appsrc plays: converted to I420 on the GPU where the context and the
// size allow it (then videoconvert passes the frames through), else as
// RGBA, which videoconvert converts with a few threads. A software
// rasterizer reads RGBA too: its shader cost more processor time than
// videoconvert's converter, and the render thread waited for it. A job on
// the process thread pool pushes the frames, in grab order, into the appsrc,
// each stamped with the running time of its grab (a variable frame rate). A push
// the appsrc refuses stops the recording. stop ends the stream at the
// appsrc and waits (at most finish_deadline) until the end of stream has
// passed the encoder, mp4mux and the filesink, so the file is complete even
// while the encoder still holds back its first frames (the pipeline is then
// not yet PLAYING, and the runner's own stop would only cut it); then the
// runner stops.
//
// RGBA frames are read into the storages of a small frame pool, which
// bound the frames waiting before videoconvert; I420 frames, which the
// encoder holds until encoded, each get a buffer, and frames waiting for
// the encoder are bounded by count. A grab beyond either bound is dropped.
//
// Made only through create(): queued pushes and stops hold weak or shared
// references. Thread use: set_gl_context, set_location, run and stop on any
// thread but the runner's; after_rendering on the render thread with the
// window's context current; init and handle_message on the runner's thread.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "tavin/gui/gst/pipeline_base.h"
#include "tavin/gui/qml/wrapped_gl_context.h"

class QOpenGLContext;
class QSize;
class QSGTexture;

namespace tavin::ext::bst::asio {
class Io_service_context;
} // namespace tavin::ext::bst::asio

namespace tavin::gui::qml {

class Frame_pool;
class I420_reader;

class Gst_muxer : public gui::gst::Pipeline_base<Gst_muxer>, public std::enable_shared_from_this<Gst_muxer> {
public:
    static constexpr const char* pipeline_name = "gst qml Gst_muxer pipeline";
    static constexpr int pipeline_run_budget = 5;
    // Frames that may wait before the converter or the encoder at once
    // (RGBA: 4 × 8 MB at 1080p; I420: 4 × 3 MB, besides those the encoder holds).
    static constexpr std::size_t frame_pool_capacity = 4;
    // How long stop waits for the encoder to write what it holds.
    static constexpr std::chrono::seconds finish_deadline{20};

    static std::shared_ptr<Gst_muxer> create();
    ~Gst_muxer() override;

    // Starts the runner's thread unless one exists.
    void run() override;
    // Finishes the file, then ends the run and joins the thread. Not on
    // the runner's thread.
    void stop() override;

    // Builds the pipeline's elements, anew for every run.
    bool init();
    // The runner's handling, then the answer to "gst.gl.app_context".
    bool handle_message(GstMessage* message);

    // Where frames are converted to I420: on the GPU unless the context
    // renders in software (automatic), or on the GPU wherever it can.
    // Read when the texture is first measured in a context.
    enum class Gpu_conversion { automatic, always };
    void set_gpu_conversion(Gpu_conversion conversion);

    // Forgets the measured texture (the next grab measures again) and
    // wraps the window's context for GL elements that ask for one.
    void set_gl_context(QOpenGLContext* context);
    // A native, 8-bit encoded path; the filesink takes it at once.
    void set_location(const std::string& path);
    std::string location() const;

    // One frame of `texture` (render thread, context current).
    void after_rendering(QSGTexture* texture);

    Gl_context_ptr gl_context() const;
    // Frames handed to the appsrc, and grabs dropped because every pool
    // storage was still in the pipeline, since construction.
    std::uint64_t frames_pushed() const noexcept { return frames_pushed_; }
    std::uint64_t frames_dropped() const noexcept { return frames_dropped_; }

private:
    Gst_muxer();

    // Ends the stream at the appsrc and waits until the filesink saw it.
    void finish();
    // One frame of the texture in a buffer to push, or null (dropped).
    gui::gst::Buffer_ptr read_rgba(QOpenGLContext& context, unsigned texture, const QSize& size, Frame_pool& frames);
    gui::gst::Buffer_ptr read_i420(unsigned texture, GstElement* appsrc);
    void push_frames();
    void stop_after_refusal(std::uint64_t generation);

    std::shared_ptr<ext::bst::asio::Io_service_context> pool_;
    std::atomic<bool> built_{false};
    std::atomic<Gpu_conversion> gpu_conversion_{Gpu_conversion::automatic};
    // From stop's end of stream until the next run: grabs and refused
    // pushes are expected and ignored.
    std::atomic<bool> finishing_{false};
    std::atomic<std::uint64_t> generation_{0};
    std::atomic<std::uint64_t> frames_pushed_{0};
    std::atomic<std::uint64_t> frames_dropped_{0};

    // The render thread's alone: the converter, and the context and size
    // it was last tried for (a shader that failed is not built again).
    std::unique_ptr<I420_reader> reader_;
    const void* reader_tried_context_ = nullptr;
    int reader_tried_width_ = 0;
    int reader_tried_height_ = 0;

    mutable std::mutex mutex_;
    // Under mutex_:
    gui::gst::Caps_ptr caps_;
    gui::gst::Element_ptr appsrc_;
    gui::gst::Element_ptr filesink_;
    Gl_context_ptr gl_context_;
    std::shared_ptr<Frame_pool> frames_;
    int width_ = 0;
    int height_ = 0;
    bool i420_ = false;  // the caps' format: I420, else RGBA
    std::string location_ = "video.mkv";
    std::deque<gui::gst::Buffer_ptr> queued_;
    bool push_posted_ = false;
    bool size_warned_ = false;
    bool finished_ = false;  // the end of stream reached the bus
    std::uint64_t last_stamp_ = ~std::uint64_t{0};  // GST_CLOCK_TIME_NONE
    std::condition_variable finished_changed_;
};

} // namespace tavin::gui::qml
