#pragma once
// tavin::lyr::prs::Data_receiver_output_pipe: the data receiver fed by an
// output pipe of the local scheduler engine. It finds the pipe named by
// the sink through the engine access, takes each publication of it on the
// publishing thread, and hands the base-type message inside to the
// consumer: through a gate that opens and closes with the playback status
// (State_and_time on the presentation bus, by the mode's rule), the
// grabber and stream filter of the base, and, for encrypted messages, a
// Message_decryptor made on the first one.
//
// Per message, on the publishing thread: two atomic counts (which also
// keep a receiver being destroyed alive until the delivery ends), one
// look-up by name, the read lock for the filter and the callback; nothing
// is copied or allocated unless the message is encrypted. The delivery mutex is held
// only while a message is decrypted, never while the callback runs.
//
// The receiver takes no settings of its own: settings under
// "class.tavin::lyr::prs::Data_receiver_output_pipe" draw a Warning each
// time one is made.
//
// Thread-safe: deliveries on any number of publishing threads, gate
// changes on the bus's threads, `connect_to` and `stop` from the consumer.

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "tavin/core/signal.h"
#include "tavin/lyr/prs/data_receiver.h"
#include "tavin/util/bus/receiver_node_handle.h"

namespace tavin::lyr {
class Scheduler_engine_access;
}
namespace tavin::sch {
class Scheduler_output;
}

namespace tavin::lyr::prs {

class Message_decryptor;

class Data_receiver_output_pipe final : public Data_receiver {
public:
    // A receiver whose gate follows `status` until the bus says otherwise,
    // subscribed to State_and_time on the bus (Invalid_pointer for an empty
    // bus). Not yet connected.
    static std::shared_ptr<Data_receiver_output_pipe> create(const Settings& settings,
                                                             Data_receiver_description description,
                                                             std::shared_ptr<Message_bus> bus, Callback callback,
                                                             Playback_status status,
                                                             std::weak_ptr<Scheduler_engine_access> engine_access);

    // Stops (waiting for deliveries in flight), then lets go of the pipe.
    ~Data_receiver_output_pipe() override;

    bool is_gate_open() const noexcept { return gate_.load(std::memory_order_acquire); }

    // The receiver of the pipe's publications; public for benchmarks that
    // drive it without an engine. Throws cmp::Message_not_found when the
    // publication has nothing under the sink name, Invalid_pointer for an
    // empty message and Bad_down_cast for a message that claims the
    // base-type type id but is none.
    void deliver(const std::shared_ptr<const sch::Scheduler_output>& output);

    // The bus receiver: sets the gate from a State_and_time's status.
    void on_state_and_time(const Message_ptr& message);

private:
    Data_receiver_output_pipe(const Settings& settings, Data_receiver_description description,
                              std::shared_ptr<Message_bus> bus, Callback callback, Playback_status status,
                              std::weak_ptr<Scheduler_engine_access> engine_access);

    bool connect() override;
    void disconnect() override;
    Text stopped_text() const override;

    // `deliver` for a delivery already counted in flight.
    void deliver_counted(const std::shared_ptr<const sch::Scheduler_output>& output);

    // The decrypted messages of an encrypted one (read-locked by the
    // caller); none while the decryptor is not ready.
    std::vector<Data_ptr> decrypt(const cmp::msg::Base_type& message);

    const std::weak_ptr<Scheduler_engine_access> engine_access_;
    util::bus::Receiver_node_handle bus_node_;
    std::atomic<bool> gate_;

    std::mutex connection_mutex_;  // guards connection_; never held while calling out
    std::shared_ptr<Scoped_connection> connection_;

    std::mutex delivery_mutex_;  // guards decryptor_ and each decryption
    std::unique_ptr<Message_decryptor> decryptor_;
};

} // namespace tavin::lyr::prs
