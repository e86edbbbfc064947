#pragma once
// tavin::gui::qml::Decoder: the GStreamer pipeline that decodes the video of
// GStreamer video items and draws it into them. The pipeline starts empty
// and grows one branch per item:
//   source element ! queueN ! decoder_N (decodebin) ! glsinkbin_N (sink_N, a qmlglsink)
// Branches are added and removed while the pipeline plays. add_branch and
// remove_branch only push an action into a lock-free table and change the
// pipeline's state; the runner's thread runs the action when the pipeline
// reports the state it waits for (READY on the way up for an addition,
// READY on the way to NULL for a removal) and plays the pipeline again, so
// the other branches keep running.
//
// Each (new state, pending state) cell holds at most 64 waiting actions;
// one more is dropped. Branch numbers grow for the life of the decoder.
//
// add_branch hands the item to the branch's qmlglsink at once, on the
// caller's thread, which must be one where the item is known to live (the
// item's own); the runner's thread never touches the item, which serves it
// only as the branch's key. remove_branch cancels an addition still
// waiting, so an item may go as soon as remove_branch returns.
//
// add_branch and remove_branch: any thread. Everything else, the branch map
// among it, belongs to the runner's thread.

#include <array>
#include <atomic>
#include <cstdint>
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

    static constexpr std::size_t cell_capacity = 64;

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
    };

    // A fixed-capacity lock-free stack (Treiber, with tagged indices against
    // ABA) over a pool of its own: pushes from any thread, pops from any.
    class Action_stack {
    public:
        Action_stack();
        // False (and the action released) when all nodes are in use.
        bool push(Action&& action);
        bool pop(Action& action);

    private:
        static constexpr std::uint32_t none = 0xffffffffu;
        struct Node {
            Action action;
            std::atomic<std::uint32_t> next{none};
        };
        static bool pop_index(std::atomic<std::uint64_t>& head, std::array<Node, cell_capacity>& nodes,
                              std::uint32_t& index);
        static void push_index(std::atomic<std::uint64_t>& head, std::array<Node, cell_capacity>& nodes,
                               std::uint32_t index);

        std::array<Node, cell_capacity> nodes_;
        std::atomic<std::uint64_t> free_;
        std::atomic<std::uint64_t> used_;
    };

    // False when the cell was full (the action dropped).
    bool push(int new_state, int pending_state, Action&& action);
    // Runs the actions waiting for the pipeline to report this state;
    // removals only where their branch was made when asked.
    void run_actions(int new_state, int pending_state, bool only_made_branches);
    void run_add(Action& action);
    void run_remove(Action& action);
    // Whether an addition for the item is still wanted; takes it.
    bool take_pending_add(QQuickItem* item);
    void play();

    std::mutex pending_mutex_;  // guards pending_adds_
    // Items with an addition waiting, once per addition.
    std::multiset<QQuickItem*> pending_adds_;
    std::map<QQuickItem*, Branch> branches_;
    std::array<std::array<Action_stack, 5>, 5> state_actions_;
    std::string decoder_plugin_;
    std::uint64_t branch_count_ = 0;
};

} // namespace tavin::gui::qml
