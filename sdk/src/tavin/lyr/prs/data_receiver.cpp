#include "tavin/lyr/prs/data_receiver.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include "tavin/log/entry.h"
#include "tavin/lyr/source.h"
#include "tavin/pb/container/v1/BaseType.pb.h"
#include "tavin/util/same_text.h"

namespace tavin::lyr::prs {
namespace {

// The innermost delivery running on this thread, so that a `stop` from
// inside the callback does not wait for itself, and the receivers whose
// deletion waits for their deliveries on this thread to end. Initial-exec:
// read twice per delivery, and the library is never loaded late.
[[gnu::tls_model("initial-exec")]] thread_local const void* delivering = nullptr;
[[gnu::tls_model("initial-exec")]] thread_local std::size_t deferred_count = 0;  // size of the list, read cheaply
thread_local std::vector<Data_receiver*> deferred_deletions;

constexpr auto stop_poll_interval = std::chrono::milliseconds(100);

std::string requested_grabber(const Resource_entry& requested, Data_receiver_mode mode) {
    if (mode != Data_receiver_mode::playback) return requested.grabber;
    return requested.playback ? requested.playback->grabber : std::string();
}

bool carries_stream(const cmp::msg::Base_type& message, const std::vector<std::string>& streams) {
    for (const auto& data : message.data())
        for (const auto& index : data.streamindices())
            for (const auto& stream : streams)
                if (util::same_text(index, stream)) return true;
    return false;
}

} // namespace

Data_receiver::Data_receiver(const Settings& settings, Data_receiver_description description,
                             std::shared_ptr<Message_bus> bus, Callback callback)
    : settings_(settings), description_(std::move(description)), bus_(std::move(bus)), callback_(std::move(callback)) {
    if (const auto source = description_.source.lock()) {
        const Resource_entry& requested = source->query().requested_entry();
        requested_grabber_ = requested_grabber(requested, description_.mode);
        requested_streams_.assign(requested.streams.begin(), requested.streams.end());
    }
}

Data_receiver::~Data_receiver() = default;

bool Data_receiver::connect_to(const std::string& sink_name) {
    sink_name_ = sink_name;
    return connect();
}

void Data_receiver::stop() {
    // Sequentially consistent with the delivery's count and check: either
    // the delivery sees stopping, or this sees the delivery in flight.
    delivery_state_->stopping.store(true);
    disconnect();
    const std::int64_t own = Delivery::count_on_this_thread(this);
    while (delivery_state_->in_flight.load() > own)
        std::this_thread::sleep_until(std::chrono::steady_clock::now() + stop_poll_interval);
}

bool Data_receiver::accepts(const Data_ptr& message) const {
    if (description_.source.expired()) return true;
    const auto content = message->read();
    return accepts(*content);
}

bool Data_receiver::accepts(const cmp::msg::Base_type& message) const {
    if (description_.source.expired()) return true;
    if (!requested_grabber_.empty() && message.has_sourceid() && !util::same_text(message.sourceid(), requested_grabber_))
        return false;
    return requested_streams_.empty() || carries_stream(message, requested_streams_);
}

void Data_receiver::update_gate(std::atomic<bool>& gate, const Message_ptr& message) const {
    if (!message || message->type != Message_type::state_and_time || !message->state.status) return;
    const bool open = is_gate_open(description_.mode, *message->state.status);
    if (gate.exchange(open, std::memory_order_acq_rel) == open) return;
    log::Entry(log::Severity::Debug)
        .write(format(Text::format("%s: Gate of '%s' has been %s."), description_.owner_name, sink_name_,
                      open ? "opened" : "closed"));
}

Text Data_receiver::stopped_text() const { return Text::format("%s: Stopped sending data from source '%s'"); }

bool Data_receiver::offer(const Data_ptr& message) {
    if (is_stopping() || !accepts(message)) return true;
    return offer_accepted(message);
}

bool Data_receiver::refused() {
    delivery_state_->stopping.store(true);
    log::Entry(log::Severity::Debug).write(format(stopped_text(), description_.owner_name, sink_name_));
    return false;
}

Data_receiver::Delivery::Delivery(Delivery_state& state, Data_receiver* receiver) noexcept
    : state_(state), receiver_(receiver), outer_(static_cast<const Delivery*>(std::exchange(delivering, this))) {
    // Sequentially consistent with `stop`'s flag and count.
    state_.in_flight.fetch_add(1);
}

Data_receiver::Delivery::~Delivery() {
    state_.in_flight.fetch_sub(1);
    delivering = outer_;
    if (deferred_count == 0) return;
    // Pointers compared only: the receiver may be gone.
    const auto found = std::find(deferred_deletions.begin(), deferred_deletions.end(), receiver_);
    if (found == deferred_deletions.end() || count(outer_, receiver_) > 0) return;
    deferred_deletions.erase(found);
    --deferred_count;
    delete receiver_;
}

std::int64_t Data_receiver::Delivery::count_on_this_thread(const Data_receiver* receiver) noexcept {
    return count(static_cast<const Delivery*>(delivering), receiver);
}

std::int64_t Data_receiver::Delivery::count(const Delivery* innermost, const Data_receiver* receiver) noexcept {
    std::int64_t found = 0;
    for (const Delivery* delivery = innermost; delivery; delivery = delivery->outer_)
        if (delivery->receiver_ == receiver) ++found;
    return found;
}

void Data_receiver::Deleter::operator()(Data_receiver* receiver) const noexcept {
    if (Delivery::count_on_this_thread(receiver) == 0) {
        delete receiver;
        return;
    }
    // Going away: nothing more is delivered meanwhile, as the destructor's
    // `stop` will find.
    receiver->delivery_state_->stopping.store(true);
    try {
        deferred_deletions.push_back(receiver);
        ++deferred_count;
    } catch (const std::exception& e) {
        // Out of memory: kept rather than deleted under its own delivery.
        log::Entry(log::Severity::Warning)
            .write(format(Text::format("%s: %s"), receiver->description().owner_name, e.what()));
    }
}

} // namespace tavin::lyr::prs
