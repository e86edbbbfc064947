/*
 * Feeds one source from one or two data receivers through a single transformer, which the first
 * message brings into being. connect makes the receivers with a callback into on_data; once the
 * transformer is ready, on_data pushes straight to it, and before that on_data_locked decides by
 * the state and calls create_transformer. The state, the receiver list and the transformer with
 * its reusable Data each have their own guard. stop changes the state first, then ends the
 * receivers, then takes the transformer away, so that late deliveries already find the state
 * changed.
 */
#include "tavin/lyr/prs/presentation.h"

#include <memory>
#include <thread>
#include <utility>

#include "tavin/core/exception.h"
#include "tavin/log/entry.h"
#include "tavin/lyr/prs/playback_clock_node.h"
#include "tavin/lyr/source.h"
#include "tavin/pb/controlmessages/v1/OutputCatalog.pb.h"
#include "tavin/tsf/data.h"
#include "tavin/tsf/data_description_tree.h"
#include "tavin/tsfc/combined_transformer.h"
#include "tavin/tsfc/combined_transformer_factory.h"
#include "tavin/util/recycling_allocator.h"

namespace tavin::lyr::prs {
namespace {

const std::string class_name = "tavin::lyr::prs::Presentation";

// ThreadSanitizer does not see the fence that orders a refill after the
// last other owner's release of the Data: it would report a race that is
// none, so its builds make a new Data for every message.
#if defined(__SANITIZE_THREAD__)
constexpr bool refill_data = false;
#else
constexpr bool refill_data = true;
#endif

// The pattern must hold two places, filled by a and then by b.
void write_log(log::Severity severity, const char* pattern, const std::string& a, const std::string& b) {
    log::Entry(severity).write(format(Text::format(pattern), a, b));
}

} // namespace

// Works in two steps, because weak_from_this gives nothing until a shared_ptr owns the object: the
// constructor runs first, then the bus slot is built. The pointers go through check_pointer before
// the constructor, whose initializer list already dereferences the source.
std::shared_ptr<Presentation> Presentation::create(const Settings& settings, std::string owner_name,
                                                   const std::shared_ptr<Source>& source,
                                                   std::shared_ptr<tsfc::Combined_transformer_factory> transformer_factory,
                                                   std::shared_ptr<Message_bus> bus,
                                                   std::filesystem::path recording_location,
                                                   Data_receiver_factory receiver_factory) {
    // Uses plain new, since std::make_shared cannot reach the private constructor.
    std::shared_ptr<Presentation> presentation(new Presentation(
        settings, std::move(owner_name), check_pointer(source), check_pointer(std::move(transformer_factory)),
        check_pointer(std::move(bus)), std::move(recording_location), std::move(receiver_factory)));
    // The slot holds the presentation alive while it runs.
    Message_bus::Slot slot([raw = presentation.get()](const Message_ptr& message) { raw->on_state_and_time(message); });
    // The lambda captures a raw pointer; a shared_ptr there would keep the presentation alive for
    // as long as the bus holds the slot.
    slot.track(presentation->weak_from_this());
    presentation->bus_node_ = presentation->bus_->add_receiver_node(std::move(slot), 0);
    presentation->bus_->add_receiver(presentation->bus_node_.node_id(), {Message_type::state_and_time});
    return presentation;
}

// The source name is copied into a string here, so that it can still be logged after the source is
// gone. An empty receiver factory is replaced at once, so create_data_receiver can call it without
// a check.
Presentation::Presentation(const Settings& settings, std::string owner_name, const std::shared_ptr<Source>& source,
                           std::shared_ptr<tsfc::Combined_transformer_factory> transformer_factory,
                           std::shared_ptr<Message_bus> bus, std::filesystem::path recording_location,
                           Data_receiver_factory receiver_factory)
    : settings_(settings),
      owner_name_(std::move(owner_name)),
      source_name_(source->query().name()),
      source_(source),
      transformer_factory_(std::move(transformer_factory)),
      bus_(std::move(bus)),
      receiver_factory_(receiver_factory ? std::move(receiver_factory) : standard_data_receiver_factory()),
      recording_location_(std::move(recording_location)) {}

// Looks at the receivers in a scope of its own, because stop locks receivers_mutex_ again and a
// std::mutex cannot be locked twice by one thread. After an earlier stop the list is empty and the
// second one is left out.
Presentation::~Presentation() {
    bool has_receivers = false;
    {
        std::lock_guard lock(receivers_mutex_);
        has_receivers = !receivers_.empty();
    }
    if (has_receivers) stop();
    std::lock_guard lock(state_mutex_);
    log::Entry(log::Severity::Debug)
        .write(format(Text::format("%s: Destruct presentation for source '%s': provided = %s, skipped = %s."),
                      owner_name_, source_name_, std::to_string(provided()), std::to_string(skipped())));
}

// Playback is tried only when live was not asked for or has connected. Example: live connects and
// playback answers not_connected; the live receiver moves from receivers_ to undone, the caller
// gets not_connected and the state stays as it was. With neither entry the result remains
// no_receiver.
Connect_result Presentation::connect(const Entry* live, const Entry* playback,
                                     const std::shared_ptr<Playback_clock_node>& clock,
                                     const std::weak_ptr<Scheduler_engine_access>& engine_access) {
    const auto source = source_.lock();
    if (!source) return Connect_result::no_receiver;
    // The engine may be gone; the empty pointer is then passed on to the receiver factory.
    const auto engine = engine_access.lock();

    // Receivers of a failed connection, stopped once the locks are released:
    // a delivery already under way waits for the state mutex.
    std::vector<std::shared_ptr<Data_receiver>> undone;
    Connect_result result = Connect_result::no_receiver;
    {
        // Held during the whole connecting: a receiver may deliver as soon as it is connected, and
        // its first message then waits in on_data_locked until the outcome is known.
        std::lock_guard state_lock(state_mutex_);
        std::lock_guard receivers_lock(receivers_mutex_);
        if (live) {
            const auto mode = playback ? Data_receiver_mode::live : Data_receiver_mode::live_only;
            result = create_data_receiver(Playback_status::live, mode, *live, clock, engine, source);
        }
        if (!live || result == Connect_result::connected) {
            if (playback) {
                result = create_data_receiver(Playback_status::playback, Data_receiver_mode::playback, *playback,
                                              clock, engine, source);
                // Only the live receiver can be in the list here, as the failed playback one was
                // not added.
                if (result != Connect_result::connected) undone.swap(receivers_);
            }
        }
        if (result == Connect_result::connected) {
            for (const auto& receiver : receivers_)
                log::Entry(log::Severity::Info)
                    .write(format(Text::format("%s: Data receiver for source '%s' (receiving from sink '%s') has "
                                               "been created."),
                                  owner_name_, source_name_, receiver->sink_name()));
            state_.store(Presentation_state::connected, std::memory_order_release);
        }
    }
    for (const auto& receiver : undone) receiver->stop();
    return result;
}

// The callback captures this without owning it, so a receiver has to be stopped before the
// presentation ends, as the destructor does. A receiver joins receivers_ only after connect_to has
// succeeded; a refused one is dropped here.
Connect_result Presentation::create_data_receiver(Playback_status side, Data_receiver_mode mode, const Entry& entry,
                                                  const std::shared_ptr<Playback_clock_node>& clock,
                                                  const std::shared_ptr<Scheduler_engine_access>& engine_access,
                                                  const std::shared_ptr<Source>& source) {
    const Data_receiver_context context{settings_, make_data_receiver_description(owner_name_, source, mode), bus_,
                                        clock, recording_location_};
    auto receiver = receiver_factory_(
        context, entry, engine_access, [this](const Data_receiver::Data_ptr& message) { return on_data(message); },
        playback_status_);
    if (!receiver) {
        log::Entry(log::Severity::Error)
            .write(format(Text::format("%s: Presentation for source '%s' cannot create data receiver that connects "
                                       "to sink '%s.'"),
                          owner_name_, source_name_, entry.name()));
        return Connect_result::no_receiver;
    }
    // The sink comes from the source's own selection for this side; the entry's name is used when
    // there is no selection for it.
    const auto selection = source->query().selected_entry().select(side);
    if (receiver->connect_to(selection ? selection->sink : entry.name())) {
        receivers_.push_back(std::move(receiver));
        return Connect_result::connected;
    }
    receiver.reset();
    log::Entry(log::Severity::Error)
        .write(format(Text::format("%s: Presentation for source '%s' cannot be connected to sink '%s.'"), owner_name_,
                      source_name_, entry.name()));
    return Connect_result::not_connected;
}

// Reads the state again, since it may have changed between on_data's load and the lock. Example:
// two receivers deliver their first messages together; the one that takes the flag makes the
// transformer, the other adds one to skipped_ and still returns true, so its receiver goes on.
bool Presentation::on_data_locked(const Data_receiver::Data_ptr& message) {
    std::unique_lock state_lock(state_mutex_);
    const auto state = state_.load(std::memory_order_relaxed);
    if (state == Presentation_state::connected) {
        // Taken while the state mutex is held, so that a single one of several first messages goes
        // on to make the transformer. By the time the flag is free again, the state is no longer
        // connected.
        const Transformer_turn turn(transformer_busy_);
        if (!turn) {
            // Another delivery is making the transformer: skip this message
            // rather than stop the receiver that brought it.
            write_log(log::Severity::Debug,
                      "%s: Data received, but creation of transformer is still in progress for source '%s'. Data "
                      "is skipped.",
                      owner_name_, source_name_);
            skipped_.fetch_add(1, std::memory_order_relaxed);
            return true;
        }
        write_log(log::Severity::Debug, "%s: First data received for source '%s'. Creation of transformer will start.",
                  owner_name_, source_name_);
        // Made without the state mutex, so that other deliveries are
        // skipped rather than held up; the transformer flag marks it busy.
        state_lock.unlock();
        const bool made = create_transformer(message);
        state_lock.lock();
        // Storing the outcome over a stopping state would open the data path again after a stop.
        if (state_.load(std::memory_order_relaxed) != Presentation_state::connected) return false;  // stopped meanwhile
        state_.store(made ? Presentation_state::transformer_ready : Presentation_state::transformer_failed,
                     std::memory_order_release);
        if (!made) {
            write_log(log::Severity::Debug, "%s: Data received, but transformer could not be created for source '%s'.",
                      owner_name_, source_name_);
            return false;
        }
        // The flag is still held, so no other message can reach the transformer before the first
        // one.
        state_lock.unlock();
        push(message);
        return true;
    }
    switch (state) {
    // Reached when the transformer became ready between on_data's load and the lock.
    case Presentation_state::transformer_ready: {
        const Transformer_turn turn(transformer_busy_);
        if (!turn) {
            skipped_.fetch_add(1, std::memory_order_relaxed);
            return true;
        }
        state_lock.unlock();
        push(message);
        return true;
    }
    case Presentation_state::transformer_failed:
        write_log(log::Severity::Debug, "%s: Data received, but transformer could not be created for source '%s'.",
                  owner_name_, source_name_);
        return false;
    case Presentation_state::stopping:
        write_log(log::Severity::Debug, "%s: Data received, but presentation is stopping for source '%s'.",
                  owner_name_, source_name_);
        return false;
    // A presentation still in the created state ends here, for example when a delivery waited for
    // connect and connect failed.
    default:
        return false;
    }
}

// Makes the chain from the first message, then updates the source: streams into the selected
// entry, the tree into the source, and the notification last, when both are in place. A false
// result becomes transformer_failed, and creation is not tried again.
bool Presentation::create_transformer(const Data_receiver::Data_ptr& first) {
    const auto source = source_.lock();
    if (!source) {
        write_log(log::Severity::Error, "%s: Source '%s' not valid anymore.", owner_name_, source_name_);
        return false;
    }
    transformer_ = transformer_factory_->create(settings_, owner_name_, first, source);
    if (!transformer_) return false;
    auto tree = transformer_->get_output_tree();
    if (read_bool_setting(settings_, class_name, "log-selected-tree").value_or(false))
        write_log(log::Severity::Debug, "%s: selected-tree: \n%s", source->get_name(), tsf::to_json_text(tree));
    // The entry is copied, given its streams and set back whole, so its other fields stay as they
    // were.
    auto selected = source->query().selected_entry();
    selected.streams = tsf::get_selected_streams(tree);
    source->query().set_selected_entry(selected);
    // Moved only now, since the log text and the stream selection above still read the tree.
    source->transformation_output_tree() = std::move(tree);
    source->on_transformation_selected();
    return true;
}

// A message counts as provided even when the source is gone. Example for the Data: at the first
// message data_ is empty, its use count is 0 and a Data is allocated; at the second the count is 1
// if the transformer kept nothing, and the object is refilled, or 2 if it kept a reference, and a
// new one is made.
void Presentation::push(const Data_receiver::Data_ptr& message) {
    // Only the holder of the transformer flag counts, so no other thread
    // writes the counter meanwhile.
    provided_.store(provided_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    // The transformer delivers to the source; a gone source needs nothing.
    // (A check of the weak reference, cheaper per message than locking it.)
    if (source_.expired() || !transformer_) return;
    // The last Data again when nobody else holds it (the acquire fence pairs
    // with the release of its last other owner); a new one when the
    // transformer kept it, so a kept Data never changes. A transformer keeps
    // a Data by a shared reference, never by a weak one alone.
    if (refill_data && data_.use_count() == 1) {
        std::atomic_thread_fence(std::memory_order_acquire);
        writable_data_->set_message(message);
    } else {
        // Its block comes from the last one freed on this thread.
        auto data =
            std::allocate_shared<tsf::Data>(util::Recycling_allocator<tsf::Data>(), message, -1, std::string());
        // data_ points to a const Data, so the writable pointer has to be taken before the move.
        writable_data_ = data.get();
        data_ = std::move(data);
    }
    transformer_->process(data_);
}

// A message without a status leaves the previous value standing. The receivers mutex is the one
// under which create_data_receiver reads it.
void Presentation::on_state_and_time(const Message_ptr& message) {
    if (!message || message->type != Message_type::state_and_time || !message->state.status) return;
    std::lock_guard lock(receivers_mutex_);
    playback_status_ = *message->state.status;
}

// The state mutex is released before the receivers are stopped: a delivery in on_data_locked may
// be waiting for it, and waiting for that delivery with the mutex held would never end.
void Presentation::stop() {
    {
        std::lock_guard lock(state_mutex_);
        write_log(log::Severity::Debug, "%s: Stop requested for source '%s'.", owner_name_, source_name_);
        state_.store(Presentation_state::stopping, std::memory_order_release);
    }
    stop_receivers();
    // Every delivery has ended with the receivers, and the flag with it;
    // the wait only guards against a caller that breaks that rule.
    std::shared_ptr<tsfc::Combined_transformer> transformer;
    while (transformer_busy_.exchange(true, std::memory_order_acquire)) std::this_thread::yield();
    // Moved into locals, so that the transformer and the Data are let go on return, after the flag
    // is free.
    transformer.swap(transformer_);
    std::shared_ptr<const tsf::Data> data = std::move(data_);
    writable_data_ = nullptr;
    transformer_busy_.store(false, std::memory_order_release);
}

// Emptying the list makes a second call do nothing and tells the destructor that no stop is
// needed.
void Presentation::stop_receivers() {
    std::lock_guard lock(receivers_mutex_);
    for (const auto& receiver : receivers_) receiver->stop();
    receivers_.clear();
}

Presentation_state Presentation::state() const { return state_.load(std::memory_order_acquire); }

// Relaxed order is enough for a counter that publishes no other data; a reader may see a value
// slightly behind.
std::uint64_t Presentation::provided() const { return provided_.load(std::memory_order_relaxed); }

std::uint64_t Presentation::skipped() const { return skipped_.load(std::memory_order_relaxed); }

std::size_t Presentation::receiver_count() const {
    std::lock_guard lock(receivers_mutex_);
    return receivers_.size();
}

} // namespace tavin::lyr::prs
