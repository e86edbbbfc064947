#pragma once
// tavin::gui::gst::gst_object_context: the Retain_ptr policy of every
// GStreamer object the program holds. Taking a reference sinks a floating
// object (a new element, pad or bin) and adds one otherwise; caps, buffers
// and messages are mini objects and are counted as such. Releasing drops one
// reference.
//
//   Element_ptr queue(gst_element_factory_make("queue", "queue1"));  // sinks
//   Caps_ptr caps = Caps_ptr::adopt(gst_caps_new_empty());           // takes ours
//
// Keeps GStreamer's headers out of those who only name the types.

#include "tavin/core/retain_ptr.h"

typedef struct _GstElement GstElement;
typedef struct _GstBus GstBus;
typedef struct _GstPad GstPad;
typedef struct _GstCaps GstCaps;
typedef struct _GstBuffer GstBuffer;
typedef struct _GstMessage GstMessage;

namespace tavin::gui::gst {

struct gst_object_context {
    static void retain(GstCaps* caps) noexcept;
    static void release(GstCaps* caps) noexcept;
    static void retain(GstBuffer* buffer) noexcept;
    static void release(GstBuffer* buffer) noexcept;
    static void retain(GstMessage* message) noexcept;
    static void release(GstMessage* message) noexcept;
    // Any GObject: GstElement, GstBus, GstPad, GL contexts.
    template <typename T>
    static void retain(T* object) noexcept {
        retain_object(object);
    }
    template <typename T>
    static void release(T* object) noexcept {
        release_object(object);
    }

    static void retain_object(void* object) noexcept;
    static void release_object(void* object) noexcept;
};

using Element_ptr = Retain_ptr<GstElement, gst_object_context>;
using Bus_ptr = Retain_ptr<GstBus, gst_object_context>;
using Pad_ptr = Retain_ptr<GstPad, gst_object_context>;
using Caps_ptr = Retain_ptr<GstCaps, gst_object_context>;
using Buffer_ptr = Retain_ptr<GstBuffer, gst_object_context>;
using Message_ptr = Retain_ptr<GstMessage, gst_object_context>;

} // namespace tavin::gui::gst
