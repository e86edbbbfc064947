#pragma once
// Where a video frame's latency goes, step by step, seen from outside the
// program's code: the latency case's frames are followed through the
// decoder's calls (FFmpeg's avcodec_send_packet and avcodec_receive_frame,
// and QQuickItem::update, taken over in this executable and passed on),
// through GStreamer's tracing hooks (a buffer pushed out of an element),
// and through the window's render passes. A frame is known by its bytes
// (a hash of its access unit), by its picture (the number drawn into it)
// or by its GStreamer time stamp, which the frame keeps through the chain.
// Off (everything passed on, nothing kept) unless `start` was called.

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <gst/base/gstbasesink.h>
#include <gst/gst.h>

#include <QQuickItem>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

namespace latency_steps {

using Clock = std::chrono::steady_clock;

enum Step : int {
    send,
    decoder_in,       // player: the unit goes to the decoder
    decoded,          // player: the decoder gave the frame
    item_update,      // player: the item's update() ran (GUI thread)
    source_out,       // gst: the source element pushed the unit
    queue_out,        // gst: the queue pushed it
    decoder_out,      // gst: avdec_h264 pushed the frame
    sink_in,          // gst: the frame reached the qt sink (after GL upload and conversion)
    sink_due,         // gst: when the sink's clock lets it show the frame
    sink_done,        // gst: the sink has handed the frame to its item
    sync,             // the render pass that shows it began synchronising
    render,           // ... began rendering
    shown,            // ... ended (afterRendering)
    step_count
};

inline const char* step_name(int step) {
    static const char* const names[] = {"send",      "decoder_in", "decoded",  "item_update", "source_out",
                                        "queue_out", "decoder_out", "sink_in", "sink_due",    "sink_done",
                                        "sync",      "render",     "shown"};
    return names[step];
}

inline std::uint64_t hash_bytes(const std::uint8_t* data, std::size_t size) {
    std::uint64_t h = 1469598103934665603ull ^ size;
    for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 1099511628211ull;
    return h;
}

// The frame number drawn into an I420/YUV420P picture's top rows.
inline int read_number(const std::uint8_t* luma, int stride) {
    int number = 0;
    for (int bit = 0; bit < 16; ++bit) number = number << 1 | (luma[60 * stride + bit * 120 + 60] > 128 ? 1 : 0);
    return number;
}

struct State {
    std::atomic<bool> on{false};
    std::mutex mutex;
    // Units of equal bytes recur (a frame number changes blocks the way an
    // earlier one did): all their numbers.
    std::unordered_map<std::uint64_t, std::vector<int>> by_hash;
    std::map<GstClockTime, int> by_pts;
    std::map<GstPad*, GstClockTime> pushing;  // pad -> time stamp of the buffer it pushes
    std::vector<std::vector<std::optional<Clock::time_point>>> times;  // step -> frame -> time
    std::vector<Clock::time_point> updates;  // the item's update() calls
    const QQuickItem* item = nullptr;
    GstClockTime latency = 0;
};

inline State& state() {
    static State s;
    return s;
}

inline void mark(int step, int number, Clock::time_point at = Clock::now()) {
    State& s = state();
    if (!s.on) return;
    std::lock_guard lock(s.mutex);
    if (number <= 0 || static_cast<std::size_t>(number) >= s.times[step].size()) return;
    auto& slot = s.times[step][number];
    if (!slot) slot = at;
}

inline void start(const std::vector<std::string>& units, const QQuickItem* item) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.by_hash.clear();
    s.by_pts.clear();
    s.pushing.clear();
    s.updates.clear();
    s.times.assign(step_count, std::vector<std::optional<Clock::time_point>>(units.size() + 1));
    for (std::size_t i = 0; i < units.size(); ++i)
        s.by_hash[hash_bytes(reinterpret_cast<const std::uint8_t*>(units[i].data()), units[i].size())].push_back(
            static_cast<int>(i + 1));
    s.item = item;
    s.latency = 0;
    s.on = true;
}

inline void stop() { state().on = false; }

// The latest frame of these bytes that was sent and has not reached the
// step yet: frames keep their order, and one left behind was dropped (the
// source element keeps only the newest).
inline int number_of_bytes(int step, const std::uint8_t* data, std::size_t size) {
    const auto h = hash_bytes(data, size);
    State& s = state();
    std::lock_guard lock(s.mutex);
    const auto found = s.by_hash.find(h);
    if (found == s.by_hash.end()) return 0;
    int latest = 0;
    for (int n : found->second)
        if (s.times[send][n] && !s.times[step][n]) latest = n;
    return latest;
}

inline int number_of_pts(GstClockTime pts) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    const auto found = s.by_pts.find(pts);
    return found == s.by_pts.end() ? 0 : found->second;
}

inline double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

inline double percentile(std::vector<double> values, double p) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    return values[std::min<std::size_t>(values.size() - 1, static_cast<std::size_t>(p * (values.size() - 1) + 0.5))];
}

// Per step of the path: median and p99 of the time from the step before
// and from the send, over the frames shown that passed both.
inline void print(const char* path, const std::vector<int>& steps) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    // The item's update() calls: the first after each frame's decode.
    if (!s.updates.empty()) {
        for (std::size_t n = 1; n < s.times[decoded].size(); ++n) {
            const auto& d = s.times[decoded][n];
            if (!d) continue;
            const auto at = std::lower_bound(s.updates.begin(), s.updates.end(), *d);
            if (at != s.updates.end()) s.times[item_update][n] = *at;
        }
    }
    std::printf("video latency steps path %s (ms; median/p99; frames)\n", path);
    std::printf("  %-12s %16s %16s %6s\n", "step", "from previous", "from send", "n");
    for (std::size_t i = 1; i < steps.size(); ++i) {
        std::vector<double> step_ms, total_ms;
        for (std::size_t n = 1; n < s.times[send].size(); ++n) {
            // From the latest step before that the frame passed.
            std::optional<Clock::time_point> a;
            for (std::size_t j = i; j-- > 0 && !a;) a = s.times[steps[j]][n];
            const auto& b = s.times[steps[i]][n];
            const auto& t0 = s.times[send][n];
            const auto& end = s.times[shown][n];
            if (!a || !b || !t0 || !end) continue;
            step_ms.push_back(ms(*b - *a));
            total_ms.push_back(ms(*b - *t0));
        }
        if (step_ms.empty()) continue;
        std::printf("  %-12s %7.1f / %6.1f %7.1f / %6.1f %6zu\n", step_name(steps[i]), percentile(step_ms, 0.5),
                    percentile(step_ms, 0.99), percentile(total_ms, 0.5), percentile(total_ms, 0.99), step_ms.size());
    }
    // Frames that reached a step but were never shown, by the last step reached.
    std::map<int, std::vector<int>> lost;
    for (std::size_t n = 1; n < s.times[send].size(); ++n) {
        if (s.times[shown][n]) continue;
        int last = -1;
        for (int step : steps)
            if (s.times[step][n]) last = step;
        lost[last].push_back(static_cast<int>(n));
    }
    for (const auto& [step, numbers] : lost) {
        std::printf("  not shown: %zu frames last seen at %s:", numbers.size(), step < 0 ? "-" : step_name(step));
        for (std::size_t i = 0; i < numbers.size() && i < 12; ++i) std::printf(" %d", numbers[i]);
        std::printf("%s\n", numbers.size() > 12 ? " ..." : "");
    }
    if (s.latency != 0) std::printf("  sink latency %.1f ms\n", static_cast<double>(s.latency) / 1e6);
    std::fflush(stdout);
}

// ---- GStreamer: a tracer on every buffer push ----------------------------

inline const char* factory_of(GstObject* object) {
    if (object == nullptr || !GST_IS_ELEMENT(object)) return "";
    GstElementFactory* factory = gst_element_get_factory(GST_ELEMENT(object));
    return factory != nullptr ? GST_OBJECT_NAME(factory) : "";
}

inline void on_push_pre(GObject*, GstClockTime, GstPad* pad, GstBuffer* buffer) {
    State& s = state();
    if (!s.on) return;
    const auto now = Clock::now();
    const std::string_view factory = factory_of(GST_OBJECT_PARENT(pad));
    const GstClockTime pts = GST_BUFFER_PTS(buffer);
    if (factory == "gsttavinbasetypesrc") {
        GstMapInfo map;
        if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) return;
        const int number = number_of_bytes(source_out, map.data, map.size);
        gst_buffer_unmap(buffer, &map);
        {
            std::lock_guard lock(s.mutex);
            s.by_pts[pts] = number;
        }
        mark(source_out, number, now);
    } else if (factory == "queue") {
        mark(queue_out, number_of_pts(pts), now);
    } else if (factory == "avdec_h264") {
        mark(decoder_out, number_of_pts(pts), now);
    } else {
        GstPad* peer = gst_pad_get_peer(pad);
        if (peer == nullptr) return;
        GstObject* sink = GST_OBJECT_PARENT(peer);
        if (std::string_view(factory_of(sink)) == "qmlglsink") {
            const int number = number_of_pts(pts);
            mark(sink_in, number, now);
            GstElement* element = GST_ELEMENT(sink);
            const GstClockTime latency = gst_base_sink_get_latency(GST_BASE_SINK(element));
            const GstClockTime base = gst_element_get_base_time(element);
            gboolean synced = gst_base_sink_get_sync(GST_BASE_SINK(element));
            if (synced && GST_CLOCK_TIME_IS_VALID(pts))
                mark(sink_due, number,
                     Clock::time_point(std::chrono::nanoseconds(base + pts + latency +
                                                                gst_base_sink_get_render_delay(GST_BASE_SINK(element)))));
            std::lock_guard lock(s.mutex);
            s.latency = latency;
            s.pushing[pad] = pts;
        }
        gst_object_unref(peer);
    }
}

inline void on_push_post(GObject*, GstClockTime, GstPad* pad, GstFlowReturn) {
    State& s = state();
    if (!s.on) return;
    const auto now = Clock::now();
    GstClockTime pts = GST_CLOCK_TIME_NONE;
    {
        std::lock_guard lock(s.mutex);
        const auto found = s.pushing.find(pad);
        if (found == s.pushing.end()) return;
        pts = found->second;
        s.pushing.erase(found);
    }
    mark(sink_done, number_of_pts(pts), now);
}

} // namespace latency_steps

struct LatencyStepsTracer {
    GstTracer parent;
};
struct LatencyStepsTracerClass {
    GstTracerClass parent_class;
};

G_DEFINE_TYPE(LatencyStepsTracer, latency_steps_tracer, GST_TYPE_TRACER)

static void latency_steps_tracer_class_init(LatencyStepsTracerClass*) {}

static void latency_steps_tracer_init(LatencyStepsTracer* self) {
    gst_tracing_register_hook(GST_TRACER(self), "pad-push-pre", G_CALLBACK(latency_steps::on_push_pre));
    gst_tracing_register_hook(GST_TRACER(self), "pad-push-post", G_CALLBACK(latency_steps::on_push_post));
}

namespace latency_steps {

// Once, after gst_init; the tracer lives as long as the process.
inline void install_tracer() {
    static GObject* tracer = G_OBJECT(g_object_new(latency_steps_tracer_get_type(), nullptr));
    (void)tracer;
}

template <typename F>
F next_symbol(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace latency_steps

// ---- The decoder's and the item's calls, taken over ------------------------

extern "C" int avcodec_send_packet(AVCodecContext* context, const AVPacket* packet) {
    static const auto real = latency_steps::next_symbol<int (*)(AVCodecContext*, const AVPacket*)>("avcodec_send_packet");
    if (latency_steps::state().on && packet != nullptr && packet->data != nullptr)
        latency_steps::mark(latency_steps::decoder_in,
                            latency_steps::number_of_bytes(latency_steps::decoder_in, packet->data, static_cast<std::size_t>(packet->size)));
    return real(context, packet);
}

extern "C" int avcodec_receive_frame(AVCodecContext* context, AVFrame* frame) {
    static const auto real = latency_steps::next_symbol<int (*)(AVCodecContext*, AVFrame*)>("avcodec_receive_frame");
    const int result = real(context, frame);
    if (result == 0 && latency_steps::state().on && frame->width == 1920 && frame->height == 1080 &&
        frame->data[0] != nullptr)
        latency_steps::mark(latency_steps::decoded, latency_steps::read_number(frame->data[0], frame->linesize[0]));
    return result;
}

void QQuickItem::update() {
    static const auto real = latency_steps::next_symbol<void (*)(QQuickItem*)>("_ZN10QQuickItem6updateEv");
    auto& s = latency_steps::state();
    if (s.on && this == s.item) {
        const auto now = latency_steps::Clock::now();
        std::lock_guard lock(s.mutex);
        s.updates.push_back(now);
    }
    real(this);
}
