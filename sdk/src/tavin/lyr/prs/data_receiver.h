#pragma once
// tavin::lyr::prs::Data_receiver: the base of every data receiver. A data
// receiver brings the messages of one sink of a system (an output pipe of
// the local engine, a remote network writer, a recording) to one consumer:
// the presentation of a source, or the presentation layer's command node.
// The base holds what every receiver needs (the consumer's callback, the
// description of whom it serves, the sink name, the presentation settings
// and bus) and gives the common mechanics: connect to a sink by name,
// filter messages for the source's grabber and streams, and stop for good,
// waiting until no delivery is in progress.
//
// The contract of every receiver:
//   - `connect_to` answers true only when messages will flow;
//   - each delivery counts itself in flight from its start to its end
//     (`Delivery`), so that `stop` can wait for it;
//   - once stopping, messages are dropped before the filter;
//   - a message goes to the callback only if `accepts` says so (`offer`);
//   - a callback answering false stops the receiver for good (`offer` sets
//     stopping and logs the receiver's `stopped_text`);
//   - the callback runs on the receiver's delivery thread, with no lock of
//     the receiver held; several delivery threads may call it at once;
//   - a receiver's destructor calls `stop` first, while its own
//     `disconnect` can still run.
//
// A receiver is always owned by a shared pointer (subclasses make theirs
// in a factory): it hands weak references to itself, or its shared
// delivery state, to whatever calls it back, so that nothing calls a
// receiver that is gone.
//
// Thread-safe: `accepts` and the accessors from any thread; `connect_to`
// once, then `stop`, from the consumer's thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tavin/cmp/msg/base_type_message.h"
#include "tavin/core/text.h"
#include "tavin/lyr/prs/data_receiver_description.h"
#include "tavin/lyr/prs/message_bus.h"
#include "tavin/lyr/prs/presentation_settings.h"

namespace tavin::lyr::prs {

class Data_receiver : public std::enable_shared_from_this<Data_receiver> {
public:
    using Data = cmp::msg::Base_type_safe;
    using Data_ptr = std::shared_ptr<Data>;
    // The consumer: true to go on, false to stop the receiver.
    using Callback = std::function<bool(const Data_ptr&)>;

    virtual ~Data_receiver();
    Data_receiver(const Data_receiver&) = delete;
    Data_receiver& operator=(const Data_receiver&) = delete;

    // Keeps the sink name and connects to that sink; whether messages will
    // flow. Called once.
    bool connect_to(const std::string& sink_name);

    // Stops for good: sets stopping, disconnects, and returns once no
    // delivery is in flight (checked every 100 ms). The callback is not
    // called after it returns. Called from inside the callback it does not
    // wait for the delivery that calls it.
    void stop();

    // The filter: true when there is no source (or it is gone); otherwise
    // false when the mode's requested grabber is not empty and the message
    // has another SourceId, or when streams are requested and none of the
    // message's Data names one of them in its StreamIndices. The first form
    // read-locks the message; the second takes one the caller read-locked.
    // The source's requested entry is read once, at construction: it does
    // not change after the source is made.
    bool accepts(const Data_ptr& message) const;
    bool accepts(const cmp::msg::Base_type& message) const;

    const Settings& settings() const noexcept { return settings_; }
    const Data_receiver_description& description() const noexcept { return description_; }
    const std::shared_ptr<Message_bus>& bus() const noexcept { return bus_; }
    // Empty until `connect_to`.
    const std::string& sink_name() const noexcept { return sink_name_; }
    bool is_stopping() const noexcept { return delivery_state_->stopping.load(); }

protected:
    // Copies the settings and the description; keeps the bus and callback.
    Data_receiver(const Settings& settings, Data_receiver_description description, std::shared_ptr<Message_bus> bus,
                  Callback callback);

    // Connects to `sink_name()`; whether messages will flow.
    virtual bool connect() = 0;
    // Ends the connection; messages stop coming (one already under way may
    // still arrive).
    virtual void disconnect() = 0;

    // The Debug text logged when the callback refuses a message, with the
    // owner name and the sink name for its two "%s".
    virtual Text stopped_text() const;

    // Sets the gate from a State_and_time's status by the mode's rule and
    // logs a change at Debug; other messages leave it as it is.
    void update_gate(std::atomic<bool>& gate, const Message_ptr& message) const;

    // The deliveries under way and the stopping flag, apart from the
    // receiver so that what calls it back can share them and outlive it:
    // a delivery counted while the receiver is not stopping holds `stop`
    // (and so the destructor) back until it ends.
    struct Delivery_state {
        std::atomic<std::int64_t> in_flight{0};
        std::atomic<bool> stopping{false};
    };

    // Counts one delivery in flight for its lifetime; every delivery makes
    // one first.
    class Delivery {
    public:
        explicit Delivery(Data_receiver& receiver) noexcept : Delivery(*receiver.delivery_state_, &receiver) {}
        // For a caller that holds the state but not the receiver: the
        // receiver is touched only when `stopping` reads false afterwards.
        Delivery(Delivery_state& state, Data_receiver* receiver) noexcept;
        ~Delivery();
        Delivery(const Delivery&) = delete;
        Delivery& operator=(const Delivery&) = delete;

        // How many deliveries of `receiver` run on this thread, from the
        // innermost one out (pointers compared only).
        static std::int64_t count_on_this_thread(const Data_receiver* receiver) noexcept;

    private:
        static std::int64_t count(const Delivery* innermost, const Data_receiver* receiver) noexcept;

        Delivery_state& state_;
        Data_receiver* const receiver_;
        const Delivery* const outer_;
    };

    // Deletes a receiver; when its last owner lets go of it inside one of
    // its own deliveries on this thread, when the outermost of them ends,
    // so a callback may drop the receiver that calls it.
    struct Deleter {
        void operator()(Data_receiver* receiver) const noexcept;
    };

    const std::shared_ptr<Delivery_state>& delivery_state() const noexcept { return delivery_state_; }

    // Hands one message to the consumer when the receiver is not stopping
    // and `accepts` it (the message is read-locked for the filter only).
    // False when the callback refused it: the receiver is stopping then and
    // the stop was logged. Throws std::bad_function_call for an empty
    // callback.
    bool offer(const Data_ptr& message);
    // The same for a message the caller has already filtered. Inline: it
    // runs for every message.
    bool offer_accepted(const Data_ptr& message) {
        if (is_stopping() || callback_(message)) return true;
        return refused();
    }

private:
    // The callback refused a message: stops the receiver for good and logs
    // it; false.
    bool refused();

    const Settings settings_;
    const Data_receiver_description description_;
    const std::shared_ptr<Message_bus> bus_;
    const Callback callback_;
    // The source's request for this receiver's mode; the streams as a
    // list, which the filter of every message scans faster than a tree.
    std::string requested_grabber_;
    std::vector<std::string> requested_streams_;
    std::string sink_name_;
    const std::shared_ptr<Delivery_state> delivery_state_ = std::make_shared<Delivery_state>();
};

} // namespace tavin::lyr::prs
