#include "tavin/gui/gst/gst_tavin_base_type_src.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <utility>

#include <gst/base/gstpushsrc.h>
#include <gst/gst.h>

#include "tavin/core/text.h"
#include "tavin/log/entry.h"

GST_DEBUG_CATEGORY_STATIC(gst_tavin_base_type_src_debug);

namespace {

// The element's own state, apart from the GObject memory: standard locks,
// which the thread checkers see.
struct Source_state {
    std::mutex lock;  // guards all below
    std::condition_variable buffer_ready;
    GstCaps* caps = nullptr;
    GstBuffer* pending = nullptr;
    bool flushing = false;
    bool handed_out = false;  // a buffer left since the element started
    bool lost = false;        // a pending buffer was replaced since the last one left
};

} // namespace

struct GstTavinBaseTypeSrc {
    GstPushSrc parent;
    Source_state* state;
};

struct GstTavinBaseTypeSrcClass {
    GstPushSrcClass parent_class;
};

G_DEFINE_TYPE(GstTavinBaseTypeSrc, gst_tavin_base_type_src, GST_TYPE_PUSH_SRC)

namespace {

GstTavinBaseTypeSrc* self_of(gpointer object) { return reinterpret_cast<GstTavinBaseTypeSrc*>(object); }

// The element is built on one thread and used on GStreamer's streaming
// threads, which get it through GLib's own futexes and atomics; the state
// is published with release and read with acquire so that the hand-over
// does not rest on synchronisation the thread checker cannot see.
Source_state& state_of(GstTavinBaseTypeSrc* self) {
    return *std::atomic_ref(self->state).load(std::memory_order_acquire);
}

void set_flushing(GstTavinBaseTypeSrc* self, bool flushing, bool wake) {
    Source_state& state = state_of(self);
    // Notified under the lock, as in base_type_source_offer.
    std::lock_guard lock(state.lock);
    state.flushing = flushing;
    if (wake) state.buffer_ready.notify_all();
}

GstCaps* get_caps(GstBaseSrc* base, GstCaps* filter) {
    Source_state& state = state_of(self_of(base));
    GstCaps* caps = nullptr;
    {
        std::lock_guard lock(state.lock);
        if (state.caps != nullptr) caps = gst_caps_ref(state.caps);
    }
    if (caps == nullptr) return nullptr;
    GstCaps* result = filter != nullptr ? gst_caps_intersect_full(filter, caps, GST_CAPS_INTERSECT_FIRST)
                                        : gst_caps_copy(caps);
    gst_caps_unref(caps);
    return result;
}

gboolean set_caps(GstBaseSrc* base, GstCaps* caps) {
    auto* parent = GST_BASE_SRC_CLASS(gst_tavin_base_type_src_parent_class);
    if (parent->set_caps != nullptr) return parent->set_caps(base, caps);
    gchar* stream_id = gst_pad_create_stream_id(GST_BASE_SRC_PAD(base), GST_ELEMENT(base), nullptr);
    GstEvent* event = gst_event_new_stream_start(stream_id);
    gst_event_set_group_id(event, gst_util_group_id_next());
    g_free(stream_id);
    gst_pad_push_event(GST_BASE_SRC_PAD(base), event);
    return TRUE;
}

gboolean start(GstBaseSrc* base) {
    Source_state& state = state_of(self_of(base));
    std::lock_guard lock(state.lock);
    state.flushing = false;
    state.handed_out = false;
    state.lost = false;
    return TRUE;
}

gboolean unlock_stop(GstBaseSrc* base) {
    set_flushing(self_of(base), false, false);
    return TRUE;
}

// The frames after a replaced one refer to a picture the decoder never
// gets: a gap that says data is missing lets a decoder that waits for
// sync points drop them up to the next key frame, instead of drawing
// broken pictures. Sent only once a buffer has left, after the stream's
// first events: a decoder starting between key frames waits by itself.
void announce_lost_frames(GstBaseSrc* base) {
    GstElement* element = GST_ELEMENT(base);
    GstClock* clock = gst_element_get_clock(element);
    if (clock == nullptr) return;
    const GstClockTime now = gst_clock_get_time(clock);
    gst_object_unref(clock);
    const GstClockTime base_time = gst_element_get_base_time(element);
    if (now < base_time) return;
    // Stamped as do-timestamp stamps the buffers: the running time.
    GstEvent* gap = gst_event_new_gap(now - base_time, GST_CLOCK_TIME_NONE);
    gst_event_set_gap_flags(gap, GST_GAP_FLAG_MISSING_DATA);
    GST_CAT_DEBUG_OBJECT(gst_tavin_base_type_src_debug, base, "frames were replaced before they were taken; announcing a gap");
    gst_pad_push_event(GST_BASE_SRC_PAD(base), gap);
}

gboolean stop(GstBaseSrc* base) {
    set_flushing(self_of(base), true, true);
    return TRUE;
}

void get_times(GstBaseSrc*, GstBuffer* buffer, GstClockTime* start_time, GstClockTime* end_time) {
    GstClockTime timestamp = GST_BUFFER_DTS(buffer);
    if (!GST_CLOCK_TIME_IS_VALID(timestamp)) timestamp = GST_BUFFER_PTS(buffer);
    if (!GST_CLOCK_TIME_IS_VALID(timestamp)) return;
    *start_time = timestamp;
    if (GST_BUFFER_DURATION_IS_VALID(buffer)) *end_time = timestamp + GST_BUFFER_DURATION(buffer);
}

gboolean is_seekable(GstBaseSrc*) { return FALSE; }

gboolean unlock(GstBaseSrc* base) {
    set_flushing(self_of(base), true, true);
    return TRUE;
}

GstFlowReturn create(GstPushSrc* push, GstBuffer** out) {
    Source_state& state = state_of(self_of(push));
    GstBuffer* buffer = nullptr;
    bool flushing = false;
    bool lost = false;
    {
        std::unique_lock lock(state.lock);
        state.buffer_ready.wait(lock, [&state] { return state.pending != nullptr || state.flushing; });
        buffer = std::exchange(state.pending, nullptr);
        flushing = state.flushing;
        if (!flushing) {
            lost = std::exchange(state.lost, false) && state.handed_out;
            state.handed_out = true;
        }
    }
    if (flushing) {
        if (buffer != nullptr) gst_buffer_unref(buffer);
        return GST_FLOW_FLUSHING;
    }
    if (lost) announce_lost_frames(GST_BASE_SRC(push));
    *out = buffer;
    return GST_FLOW_OK;
}

void finalize(GObject* object) {
    GstTavinBaseTypeSrc* self = self_of(object);
    Source_state* state = std::atomic_ref(self->state).exchange(nullptr, std::memory_order_acq_rel);
    GstCaps* caps = nullptr;
    GstBuffer* pending = nullptr;
    {
        // The last reference may go on another thread than the streaming
        // thread's last use, through GLib's reference count alone.
        std::lock_guard lock(state->lock);
        caps = std::exchange(state->caps, nullptr);
        pending = std::exchange(state->pending, nullptr);
    }
    if (caps != nullptr) gst_caps_unref(caps);
    if (pending != nullptr) gst_buffer_unref(pending);
    delete state;
    G_OBJECT_CLASS(gst_tavin_base_type_src_parent_class)->finalize(object);
}

GstStaticPadTemplate src_template = GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);

void init_debug_category() {
    static std::once_flag once;
    std::call_once(once, [] {
        GST_DEBUG_CATEGORY_INIT(gst_tavin_base_type_src_debug, "gsttavinbasetypesrc", 0,
                                "Gst Tavin Base Type Source Debug");
    });
}

} // namespace

static void gst_tavin_base_type_src_class_init(GstTavinBaseTypeSrcClass* klass) {
    auto* object_class = G_OBJECT_CLASS(klass);
    auto* element_class = GST_ELEMENT_CLASS(klass);
    auto* base_class = GST_BASE_SRC_CLASS(klass);
    auto* push_class = GST_PUSH_SRC_CLASS(klass);
    object_class->finalize = finalize;
    gst_element_class_set_static_metadata(element_class, "Tavin Base Type Video Source", "Source/Video",
                                          "A video src that pushes video from tavin base types",
                                          "Tavinworks developers");
    gst_element_class_add_static_pad_template(element_class, &src_template);
    base_class->get_caps = get_caps;
    base_class->set_caps = set_caps;
    base_class->start = start;
    base_class->stop = stop;
    base_class->get_times = get_times;
    base_class->is_seekable = is_seekable;
    base_class->unlock = unlock;
    base_class->unlock_stop = unlock_stop;
    push_class->create = create;
}

static void gst_tavin_base_type_src_init(GstTavinBaseTypeSrc* self) {
    gst_base_src_set_live(GST_BASE_SRC(self), TRUE);
    gst_base_src_set_format(GST_BASE_SRC(self), GST_FORMAT_TIME);
    gst_base_src_set_do_timestamp(GST_BASE_SRC(self), TRUE);
    std::atomic_ref(self->state).store(new Source_state, std::memory_order_release);
}

gboolean base_type_source_plugin_init(GstPlugin* plugin) {
    init_debug_category();
    return gst_element_register(plugin, "gsttavinbasetypesrc", GST_RANK_NONE, gst_tavin_base_type_src_get_type());
}

namespace tavin::gui::gst {

namespace {

GstTavinBaseTypeSrc* as_source(GstElement* element) {
    return G_TYPE_CHECK_INSTANCE_TYPE(element, gst_tavin_base_type_src_get_type()) ? self_of(element) : nullptr;
}

} // namespace

bool register_base_type_source_plugin() {
    return gst_plugin_register_static(GST_VERSION_MAJOR, GST_VERSION_MINOR, "stats", "Video Stats Plugin",
                                      base_type_source_plugin_init, "1.0.0", "Proprietary", "tavin",
                                      "Tavin Base Type Source plugin", "https://tavinworks.invalid/") != FALSE;
}

Element_ptr make_base_type_source(const char* name) {
    Element_ptr element(gst_element_factory_make("gsttavinbasetypesrc", name));
    if (!element) {
        log::Entry(log::Severity::Error)
            .write(format(Text::format("Cannot make element '%s' of factory '%s'."), name != nullptr ? name : "",
                          "gsttavinbasetypesrc"));
    }
    return element;
}

bool base_type_source_has_caps(GstElement* source) {
    GstTavinBaseTypeSrc* self = as_source(source);
    if (self == nullptr) return false;
    Source_state& state = state_of(self);
    std::lock_guard lock(state.lock);
    return state.caps != nullptr;
}

std::optional<std::pair<int, int>> base_type_source_set_caps(GstElement* source, GstCaps* caps) {
    GstTavinBaseTypeSrc* self = as_source(source);
    if (self == nullptr || caps == nullptr) return std::nullopt;
    {
        Source_state& state = state_of(self);
        std::lock_guard lock(state.lock);
        gst_caps_replace(&state.caps, caps);
    }
    if (gst_caps_get_size(caps) == 0) return std::nullopt;
    const GstStructure* structure = gst_caps_get_structure(caps, 0);
    int width = 0;
    int height = 0;
    if (gst_structure_get_int(structure, "width", &width) && gst_structure_get_int(structure, "height", &height) &&
        width != 0 && height != 0)
        return std::pair{width, height};
    return std::nullopt;
}

bool base_type_source_offer(GstElement* source, std::string_view bytes) {
    GstTavinBaseTypeSrc* self = as_source(source);
    if (self == nullptr) return false;
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, bytes.size(), nullptr);
    GstMapInfo map;
    if (buffer == nullptr || !gst_buffer_map(buffer, &map, GST_MAP_WRITE)) {
        if (buffer != nullptr) gst_buffer_unref(buffer);
        GST_ERROR("Failed to map buffer");  // GStreamer's default category
        return false;
    }
    if (!bytes.empty()) std::memcpy(map.data, bytes.data(), bytes.size());
    gst_buffer_unmap(buffer, &map);

    GstBuffer* replaced = nullptr;
    Source_state& state = state_of(self);
    {
        // Notified under the lock: the last reference may go on another
        // thread right after, through GLib's count alone, and finalize
        // destroys the condition only once it holds the lock.
        std::lock_guard lock(state.lock);
        replaced = std::exchange(state.pending, buffer);
        if (replaced != nullptr) state.lost = true;
        state.buffer_ready.notify_all();
    }
    // Released outside the lock: the streaming thread may be waiting for it.
    if (replaced != nullptr) gst_buffer_unref(replaced);
    return true;
}

} // namespace tavin::gui::gst
