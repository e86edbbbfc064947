#pragma once
// tavin::gui::qml::Decoder: the GStreamer pipeline that decodes the video of
// GStreamer video items and draws it into them. The pipeline starts empty
// and grows one branch per item:
//   source element ! queueN ! decoder_N (decodebin) ! glsinkbin_N (sink_N, a qmlglsink)
// Branches are added and removed while the pipeline plays.
//
// add_branch and remove_branch never change the pipeline's state: they
// queue an action and wake the runner's thread, which alone moves the
// pipeline. There, whenever actions wait (on the wake, and again on every
// state change of the pipeline, the current state read afresh), the
// pipeline is taken down to READY, every waiting action runs in the order
// asked, and the pipeline plays again, so the other branches go on. While
// the pipeline heads for NULL (an error or an end of stream, before the
// runner's restart) the actions run where it is and nothing plays it.
// An action thus never waits for a transient state report that the
// pipeline's own moves may carry it past.
//
// At most 64 additions wait at once; one more is dropped. Branch numbers
// grow for the life of the decoder.
//
// add_branch hands the item to the branch's qmlglsink at once, on the
// caller's thread, which must be one where the item is known to live (the
// item's own); the runner's thread never touches the item, which serves it
// only as the branch's key. An item that has not drawn yet (its
// "itemInitialized" false) gets no branch: its sink would fail and restart
// the whole pipeline. remove_branch drops the item's waiting
// additions (they never run) and, when a branch of the item is made or
// being made, returns once the runner's thread has taken it out (or the
// pipeline has stopped running), so the item may go as soon as
// remove_branch returns.
//
// add_branch and remove_branch: any thread but the runner's. Everything
// else, the branch map among it, belongs to the runner's thread.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "tavin/gui/gst/gst_object_context.h"
#include "tavin/gui/gst/pipeline_base.h"

class QQuickItem;

namespace tavin::gui::qml {

class Decoder : public gui::gst::Pipeline_base<Decoder> {
public:
    // The shared decoder: "Gstreamer Decoder pipeline", any decoder plug-in.
    // Starts its thread.
    Decoder();
    // One item's decoder; decodebin may use only elements of the plug-in
    // named (any when empty). Starts its thread.
    Decoder(const std::string& name, const std::string& decoder_plugin);
    ~Decoder() override;

    // Shares the element; the item is the GstGLVideoItem the sink draws into.
    void add_branch(const gui::gst::Element_ptr& source, QQuickItem* item);
    void remove_branch(const gui::gst::Element_ptr& source, QQuickItem* item);

    // The bus watch (runner's thread).
    bool handle_message(GstMessage* message);

    // Additions waiting at once.
    static constexpr std::size_t add_capacity = 64;

private:
    struct Branch {
        gui::gst::Element_ptr queue;
        gui::gst::Element_ptr decodebin;
        gui::gst::Element_ptr glsinkbin;
        gui::gst::Element_ptr sink;
    };

    enum class Action_kind : std::uint8_t { add, remove };
    struct Action {
        Action_kind kind = Action_kind::add;
        gui::gst::Element_ptr source;
        QQuickItem* item = nullptr;  // the key, never dereferenced
        gui::gst::Element_ptr sink;  // an addition's qmlglsink, its widget set
        std::uint64_t ticket = 0;    // a removal's, told done through removed_
    };

    // Wakes the runner's thread through the bus, once until it has looked.
    void wake();
    // Runs every waiting action (runner's thread).
    void run_waiting();
    // Whether the pipeline heads for NULL: nothing may play it then.
    bool halting() const;
    // Tells waiting removals when the runner cannot run them.
    void set_halted(bool halted);
    void run_add(Action& action);
    void run_remove(Action& action);

    std::mutex mutex_;  // guards what follows, down to removed_
    std::condition_variable removal_ran_;
    // In the order asked; additions at most add_capacity, removals at most
    // one per item of placed_.
    std::deque<Action> waiting_;
    std::size_t waiting_adds_ = 0;
    // Items whose branch is made or being made on the runner's thread.
    std::set<QQuickItem*> placed_;
    std::uint64_t next_ticket_ = 0;
    std::uint64_t removed_ = 0;  // tickets up to this one have run
    bool halted_ = false;        // the runner cannot run actions now

    std::atomic<bool> wake_posted_{false};
    std::atomic<bool> closing_{false};

    // The runner's thread only.
    std::map<QQuickItem*, Branch> branches_;
    std::string decoder_plugin_;
    std::uint64_t branch_count_ = 0;
};

} // namespace tavin::gui::qml
