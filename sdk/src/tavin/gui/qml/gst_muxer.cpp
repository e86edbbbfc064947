#include "tavin/gui/qml/gst_muxer.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string_view>
#include <unordered_map>

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QSGTexture>
#include <QSize>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <gst/gl/gl.h>
#include <gst/gst.h>

#include "tavin/core/text.h"
#include "tavin/ext/bst/asio/io_service_context.h"
#include "tavin/ext/bst/asio/io_service_context_singleton.h"
#include "tavin/gui/qml/frame_pool.h"
#include "tavin/gui/qml/i420_reader.h"
#include "tavin/gui/qml/texture_reader.h"
#include "tavin/log/entry.h"

namespace tavin::gui::qml {

namespace {

using gui::gst::Buffer_ptr;
using gui::gst::Caps_ptr;
using gui::gst::Element_ptr;

void warn(const Text& text) { log::Entry(log::Severity::Warning).write(prefix_message(Text("Gst_muxer"), text)); }

// Whether the context draws on the processor. There the shader that
// converts to I420 costs about three times what videoconvert's converter
// does, and it runs in the render thread's path: the rasterizer's threads
// finish it before the read-back returns.
bool renders_in_software(QOpenGLContext& context) {
    const auto* renderer = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    if (renderer == nullptr) return false;
    const std::string_view name(renderer);
    for (std::string_view software : {"llvmpipe", "softpipe", "Software Rasterizer"})
        if (name.find(software) != std::string_view::npos) return true;
    return false;
}

// Threads videoconvert converts a frame with: RGBA frames are converted in
// the encoder's streaming thread, which one thread alone would bound.
guint converter_threads() { return std::clamp(g_get_num_processors() / 2, 1u, 4u); }

} // namespace

std::shared_ptr<Gst_muxer> Gst_muxer::create() {
    // QML may make a Muxer in a program that never started GStreamer.
    if (!gst_is_initialized()) gst_init(nullptr, nullptr);
    return std::shared_ptr<Gst_muxer>(new Gst_muxer());
}

Gst_muxer::Gst_muxer()
    : Pipeline_base(pipeline_name, pipeline_run_budget), pool_(ext::bst::asio::Io_service_context_singleton::instance()) {}

Gst_muxer::~Gst_muxer() {
    // The runner's thread calls our hooks: it ends before our fields go.
    stop();
}

void Gst_muxer::run() {
    ++generation_;
    {
        std::lock_guard lock(mutex_);
        finished_ = false;
        last_stamp_ = GST_CLOCK_TIME_NONE;
    }
    finishing_ = false;
    Pipeline_base::run();
}

void Gst_muxer::stop() {
    finish();
    Pipeline_base::stop();
}

void Gst_muxer::finish() {
    if (!built_ || finishing_.exchange(true)) return;
    Element_ptr appsrc;
    {
        std::lock_guard lock(mutex_);
        appsrc = appsrc_;
        queued_.clear();
    }
    GstState state = GST_STATE_VOID_PENDING;
    gst_element_get_state(appsrc.get(), &state, nullptr, 0);
    if (state != GST_STATE_PAUSED && state != GST_STATE_PLAYING) {
        GST_INFO("Gst_muxer: nothing to finish, the appsrc is %s", gst_element_state_get_name(state));
        return;
    }
    GstFlowReturn result = GST_FLOW_ERROR;
    g_signal_emit_by_name(appsrc.get(), "end-of-stream", &result);
    if (result != GST_FLOW_OK) {
        warn(format(Text::format("The recording's stream cannot be ended (%s); the file may be cut."),
                    gst_flow_get_name(result)));
        return;
    }
    std::unique_lock lock(mutex_);
    if (!finished_changed_.wait_for(lock, finish_deadline, [this] { return finished_; })) {
        lock.unlock();
        warn(Text("The end of the recording did not reach the file in time; the file may be cut."));
        return;
    }
    lock.unlock();
    // The file is complete: the runner's stop only has to end the thread.
    gst_element_set_state(pipeline(), GST_STATE_NULL);
}

bool Gst_muxer::init() {
    GstBin* bin = GST_BIN(pipeline());
    // Every recording gets new elements: mp4mux and its neighbours keep
    // state of a run that was forced to end (a flush without its end), and
    // a reused pipeline then wrote an empty file.
    if (built_.exchange(false)) {
        {
            std::lock_guard lock(mutex_);
            appsrc_.reset();
            filesink_.reset();
        }
        while (GList* children = GST_BIN_CHILDREN(bin)) gst_bin_remove(bin, GST_ELEMENT(children->data));
    }
    std::string location_now = location();
    Element_ptr appsrc;
    Element_ptr filesink;
    const std::unordered_map<std::string, std::function<void(GstElement*)>> setups{
        {"appsrc",
         [&](GstElement* element) {
             g_object_set(element, "is-live", TRUE, "do-timestamp", TRUE, "format", GST_FORMAT_TIME, nullptr);
             appsrc = Element_ptr(element);
         }},
        {"videoconvert", [](GstElement* element) { g_object_set(element, "n-threads", converter_threads(), nullptr); }},
        {"x264enc",
         [](GstElement* element) {
             gst_util_set_object_arg(G_OBJECT(element), "pass", "quant");
             g_object_set(element, "byte-stream", TRUE, nullptr);
         }},
        {"mp4mux",
         [](GstElement* element) {
             g_object_set(element, "streamable", TRUE, "fragment-duration", 1000u, nullptr);
         }},
        {"filesink",
         [&](GstElement* element) {
             g_object_set(element, "location", location_now.c_str(), nullptr);
             filesink = Element_ptr(element);
         }},
    };
    std::vector<GstElement*> made;
    GstElement* previous = nullptr;
    for (const char* name : {"appsrc", "videoconvert", "x264enc", "mp4mux", "filesink"}) {
        GstElement* element = gst_element_factory_make(name, name);
        if (element == nullptr) {
            warn(format(Text::format("Cannot make the GStreamer element %s."), name));
            // A later run starts from an empty pipeline instead of failing
            // on the names already taken.
            for (GstElement* earlier : made) {
                gst_element_set_state(earlier, GST_STATE_NULL);
                gst_bin_remove(bin, earlier);
            }
            return false;
        }
        gst_bin_add(bin, element);
        made.push_back(element);
        if (previous != nullptr) {
            if (std::string_view(GST_ELEMENT_NAME(previous)) == "videoconvert") {
                Caps_ptr i420 = Caps_ptr::adopt(gst_caps_from_string("video/x-raw, format=I420"));
                gui::gst::link_elements_filtered(previous, element, i420.get());
            } else {
                gui::gst::link_elements(previous, element);
            }
        }
        if (auto setup = setups.find(name); setup != setups.end()) setup->second(element);
        previous = element;
    }
    Caps_ptr caps;
    {
        std::lock_guard lock(mutex_);
        appsrc_ = appsrc;
        filesink_ = filesink;
        caps = caps_;
        location_now = location_;
    }
    // The texture measured in an earlier recording, and a location set
    // while the elements were made.
    if (caps) g_object_set(appsrc.get(), "caps", caps.get(), nullptr);
    g_object_set(filesink.get(), "location", location_now.c_str(), nullptr);
    built_ = true;
    return true;
}

bool Gst_muxer::handle_message(GstMessage* message) {
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS && finishing_) {
        // Ours: no restart; stop sets the pipeline to NULL.
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        finished_changed_.notify_all();
        return true;
    }
    sv_handle_message(message);
    if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_NEED_CONTEXT) return true;
    const gchar* type = nullptr;
    if (!gst_message_parse_context_type(message, &type) || type == nullptr) return true;
    std::printf("got need context %s\n", type);
    std::fflush(stdout);
    if (std::string_view(type) != "gst.gl.app_context") return true;
    Gl_context_ptr context = gl_context();
    if (!context) return true;
    GstContext* answer = gst_context_new("gst.gl.app_context", TRUE);
    GstStructure* structure = gst_context_writable_structure(answer);
    gst_structure_set(structure, "context", GST_TYPE_GL_CONTEXT, context.get(), nullptr);
    gst_element_set_context(GST_ELEMENT(GST_MESSAGE_SRC(message)), answer);
    gst_context_unref(answer);
    return true;
}

void Gst_muxer::set_gl_context(QOpenGLContext* context) {
    Gl_context_ptr wrapped;
    if (context != nullptr) wrapped = wrap_gl_context(*context);
    std::lock_guard lock(mutex_);
    caps_.reset();
    width_ = height_ = 0;
    size_warned_ = false;
    gl_context_ = std::move(wrapped);
}

void Gst_muxer::set_gpu_conversion(Gpu_conversion conversion) { gpu_conversion_ = conversion; }

Gl_context_ptr Gst_muxer::gl_context() const {
    std::lock_guard lock(mutex_);
    return gl_context_;
}

void Gst_muxer::set_location(const std::string& path) {
    Element_ptr filesink;
    {
        std::lock_guard lock(mutex_);
        location_ = path;
        filesink = filesink_;
    }
    // The filesink refuses a new location while it has a file open; the
    // next recording then still writes the path given before.
    if (filesink) g_object_set(filesink.get(), "location", path.c_str(), nullptr);
}

std::string Gst_muxer::location() const {
    std::lock_guard lock(mutex_);
    return location_;
}

void Gst_muxer::after_rendering(QSGTexture* texture) {
    if (!built_ || finishing_ || texture == nullptr) return;
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (context == nullptr) return;
    // An atlas texture is part of a larger one: read a texture of its own.
    if (texture->isAtlasTexture()) texture = texture->removedFromAtlas();
    if (texture == nullptr) return;
    const QSize size = texture->textureSize();
    if (size.isEmpty()) return;

    if (reader_tried_context_ != context || reader_tried_width_ != size.width() ||
        reader_tried_height_ != size.height()) {
        reader_tried_context_ = context;
        reader_tried_width_ = size.width();
        reader_tried_height_ = size.height();
        reader_ = gpu_conversion_ == Gpu_conversion::always || !renders_in_software(*context)
                      ? I420_reader::create(*context, size)
                      : nullptr;
    }

    Element_ptr appsrc;
    Caps_ptr new_caps;
    std::shared_ptr<Frame_pool> frames;
    bool i420 = false;
    {
        std::lock_guard lock(mutex_);
        if (!appsrc_) return;
        appsrc = appsrc_;
        if (!caps_) {
            width_ = size.width();
            height_ = size.height();
            i420_ = reader_ != nullptr;
            // BT.709 named: the converter's matrix, not the default one
            // GStreamer would take for smaller sizes.
            const std::string text = "video/x-raw,width=" + std::to_string(width_) +
                                     ",height=" + std::to_string(height_) +
                                     (i420_ ? ",format=I420,colorimetry=bt709" : ",format=RGBA");
            caps_ = Caps_ptr::adopt(gst_caps_from_string(text.c_str()));
            gst_caps_set_simple(caps_.get(), "framerate", GST_TYPE_FRACTION, 0, 1, "pixel-aspect-ratio",
                                GST_TYPE_FRACTION, 1, 1, nullptr);
            frames_ = i420_ ? nullptr : Frame_pool::create(std::size_t(4) * width_ * height_, frame_pool_capacity);
            new_caps = caps_;
        } else if (size.width() != width_ || size.height() != height_) {
            // The stream's size is fixed by its caps; frames of another
            // size would be misread.
            const bool first = !size_warned_;
            size_warned_ = true;
            if (first) {
                warn(format(Text::format("The texture is now %sx%s; frames of it are not recorded."),
                            std::to_string(size.width()), std::to_string(size.height())));
            }
            return;
        }
        frames = frames_;
        i420 = i420_;
    }
    // Caps made for another context's converter.
    if (i420 && !reader_) return;
    if (new_caps) g_object_set(appsrc.get(), "caps", new_caps.get(), nullptr);

    GstState state = GST_STATE_VOID_PENDING;
    gst_element_get_state(appsrc.get(), &state, nullptr, 0);
    if (state != GST_STATE_PLAYING) return;

    Buffer_ptr buffer = i420 ? read_i420(texture->textureId(), appsrc.get())
                             : read_rgba(*context, texture->textureId(), size, *frames);
    if (!buffer) return;
    // Stamped with the running time of its rendering: the appsrc's own
    // stamps are taken when its streaming thread takes the frame, which
    // bunches frames that waited behind a busy encoder onto one instant.
    GstClockTime stamp = GST_CLOCK_TIME_NONE;
    if (GstClock* clock = gst_element_get_clock(appsrc.get())) {
        const GstClockTime now = gst_clock_get_time(clock);
        const GstClockTime base = gst_element_get_base_time(appsrc.get());
        gst_object_unref(clock);
        if (now >= base) stamp = now - base;
    }
    bool post = false;
    {
        std::lock_guard lock(mutex_);
        if (GST_CLOCK_TIME_IS_VALID(stamp)) {
            // Rising, even when the clock reads the same twice.
            if (GST_CLOCK_TIME_IS_VALID(last_stamp_) && stamp <= last_stamp_) stamp = last_stamp_ + GST_USECOND;
            last_stamp_ = stamp;
            GST_BUFFER_PTS(buffer.get()) = stamp;
            GST_BUFFER_DTS(buffer.get()) = stamp;
        }
        queued_.push_back(std::move(buffer));
        post = !std::exchange(push_posted_, true);
    }
    if (post) {
        boost::asio::post(pool_->io_context(), [weak = weak_from_this()] {
            if (auto self = weak.lock()) self->push_frames();
        });
    }
}

Buffer_ptr Gst_muxer::read_rgba(QOpenGLContext& context, unsigned texture, const QSize& size, Frame_pool& frames) {
    std::unique_ptr<Frame_pool::Storage> storage = frames.take();
    if (!storage) {
        ++frames_dropped_;
        return {};
    }
    if (!read_texture_rgba(context, texture, size, storage->data())) {
        frames.give_back(std::move(storage));
        return {};
    }
    return Buffer_ptr::adopt(frames.wrap(std::move(storage)));
}

Buffer_ptr Gst_muxer::read_i420(unsigned texture, GstElement* appsrc) {
    // videoconvert passes these frames on, and the encoder keeps each until
    // it has been encoded: every frame has a buffer of its own. What waits
    // for the encoder is bounded here instead, as the pool bounds RGBA.
    guint waiting = 0;
    g_object_get(appsrc, "current-level-buffers", &waiting, nullptr);
    {
        std::lock_guard lock(mutex_);
        waiting += guint(queued_.size());
    }
    if (waiting >= frame_pool_capacity) {
        ++frames_dropped_;
        return {};
    }
    Buffer_ptr buffer = Buffer_ptr::adopt(gst_buffer_new_allocate(nullptr, I420_reader::frame_bytes(reader_->size()), nullptr));
    GstMapInfo map;
    if (!gst_buffer_map(buffer.get(), &map, GST_MAP_WRITE)) return {};
    const bool read = reader_->read(texture, map.data);
    gst_buffer_unmap(buffer.get(), &map);
    return read ? buffer : Buffer_ptr();
}

void Gst_muxer::push_frames() {
    const std::uint64_t generation = generation_;
    for (;;) {
        Buffer_ptr buffer;
        Element_ptr appsrc;
        {
            std::lock_guard lock(mutex_);
            if (queued_.empty()) {
                push_posted_ = false;
                return;
            }
            buffer = std::move(queued_.front());
            queued_.pop_front();
            appsrc = appsrc_;
        }
        GstFlowReturn result = GST_FLOW_ERROR;
        g_signal_emit_by_name(appsrc.get(), "push-buffer", buffer.get(), &result);
        if (result == GST_FLOW_OK) {
            ++frames_pushed_;
            continue;
        }
        {
            std::lock_guard lock(mutex_);
            queued_.clear();
            push_posted_ = false;
        }
        if (!finishing_) stop_after_refusal(generation);
        return;
    }
}

void Gst_muxer::stop_after_refusal(std::uint64_t generation) {
    // The runner's stop waits for its thread: a job that may block. A stop
    // meant for a recording that has ended already leaves a new one alone.
    pool_->post_blocking([weak = weak_from_this(), generation] {
        if (auto self = weak.lock(); self && self->generation_ == generation) self->stop();
    });
}

} // namespace tavin::gui::qml
