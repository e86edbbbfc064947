#include "tavin/lyr/prs/data_receiver.h"

#include <chrono>
#include <thread>
#include <utility>

#include "tavin/log/entry.h"
#include "tavin/lyr/source.h"
#include "tavin/pb/container/v1/BaseType.pb.h"

namespace tavin::lyr::prs {
namespace {

// The receiver whose delivery runs on this thread, so that a `stop` from
// inside the callback does not wait for itself.
thread_local const Data_receiver* delivering = nullptr;

constexpr auto stop_poll_interval = std::chrono::milliseconds(100);

std::string requested_grabber(const Resource_entry& requested, Data_receiver_mode mode) {
    if (mode != Data_receiver_mode::playback) return requested.grabber;
    return requested.playback ? requested.playback->grabber : std::string();
}

bool carries_stream(const cmp::msg::Base_type& message, const std::set<std::string>& streams) {
    for (const auto& data : message.data())
        for (const auto& index : data.streamindices())
            if (streams.contains(index)) return true;
    return false;
}

} // namespace

Data_receiver::Data_receiver(const Settings& settings, Data_receiver_description description,
                             std::shared_ptr<Message_bus> bus, Callback callback)
    : settings_(settings), description_(std::move(description)), bus_(std::move(bus)), callback_(std::move(callback)) {
    if (const auto source = description_.source.lock()) {
        const Resource_entry& requested = source->query().requested_entry();
        requested_grabber_ = requested_grabber(requested, description_.mode);
        requested_streams_ = requested.streams;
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
    stopping_.store(true);
    disconnect();
    const std::int64_t own = delivering == this ? 1 : 0;
    while (in_flight_.load() > own)
        std::this_thread::sleep_until(std::chrono::steady_clock::now() + stop_poll_interval);
}

bool Data_receiver::accepts(const Data_ptr& message) const {
    if (description_.source.expired()) return true;
    const auto content = message->read();
    return accepts(*content);
}

bool Data_receiver::accepts(const cmp::msg::Base_type& message) const {
    if (description_.source.expired()) return true;
    if (!requested_grabber_.empty() && message.has_sourceid() && message.sourceid() != requested_grabber_)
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

bool Data_receiver::offer_accepted(const Data_ptr& message) {
    if (is_stopping() || callback_(message)) return true;
    stopping_.store(true);
    log::Entry(log::Severity::Debug).write(format(stopped_text(), description_.owner_name, sink_name_));
    return false;
}

Data_receiver::Delivery::Delivery(Data_receiver& receiver) noexcept
    : receiver_(receiver), outer_(std::exchange(delivering, &receiver)) {
    receiver_.in_flight_.fetch_add(1);
}

Data_receiver::Delivery::~Delivery() {
    receiver_.in_flight_.fetch_sub(1);
    delivering = outer_;
}

} // namespace tavin::lyr::prs
