#pragma once
// tavin::lyr::prs::Data_receiver_writer: the base of the data receivers
// whose messages arrive on a producer thread of their own (a recording
// played back, a remote network writer). The producer hands each message
// to `enqueue`, which decrypts encrypted ones (with a Message_decryptor
// made on the first) and keeps at most the three newest in a queue; a
// send runnable on the process pool takes the oldest one out every 0.02 s
// and offers it to the consumer through the gate and the base's filter.
// So a receiver delivers at most 50 messages a second, and a slow consumer
// sees fresh data: older messages are dropped and counted as `skipped`.
//
// The gate opens and closes with the playback status by the mode's rule
// (`is_gate_open`), from the status at construction and then from every
// State_and_time on the presentation bus once a subclass `listen`s.
// A message taken out while the gate is closed counts as provided but is
// not delivered.
//
// Subclasses call `connect` and `disconnect` of this class at the end of
// their own, and `stop` first in their destructor.
//
// Thread-safe: `enqueue` on the producer thread, the send runnable on its
// pool thread, gate changes on the bus's threads; the queue, counters and
// decryptor are guarded by one mutex, never held while calling out.

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "tavin/lyr/prs/data_receiver.h"
#include "tavin/util/bus/receiver_node_handle.h"

namespace tavin::ext::bst::asio {
class Io_service_context;
}
namespace tavin::run {
class Runnable;
class Runnable_runner;
} // namespace tavin::run

namespace tavin::lyr::prs {

class Message_decryptor;

class Data_receiver_writer : public Data_receiver {
public:
    static constexpr std::size_t queue_capacity = 3;
    static constexpr double send_period = 0.02;

    // Logs the counts at Debug.
    ~Data_receiver_writer() override;

    bool is_gate_open() const noexcept { return gate_.load(std::memory_order_acquire); }
    // Messages dropped because the queue was full.
    std::uint32_t skipped() const;
    // Messages taken from the queue for delivery.
    std::uint32_t provided() const;

    // The bus receiver: sets the gate from a State_and_time's status and
    // logs a change at Debug; other messages are ignored. Subclasses that
    // listen to more types handle them and pass State_and_time on.
    virtual void on_presentation_message(const Message_ptr& message);

protected:
    // Takes the process pool; nothing runs until `connect`.
    Data_receiver_writer(const Settings& settings, Data_receiver_description description,
                         std::shared_ptr<Message_bus> bus, Callback callback, Playback_status status);

    // Subscribes to the types (State_and_time among them) on the bus
    // (weakly: the receiver may go at any time). Called once, by the
    // subclass's factory.
    void listen(const std::vector<Message_type>& types = {Message_type::state_and_time});
    util::bus::Node_id bus_node_id() const noexcept { return bus_node_.node_id(); }

    // Starts the send runnable (replacing an earlier one); true. The
    // receiver must be owned by a shared pointer.
    bool connect() override;
    // Stops the send runnable, waiting for its current step; from inside
    // that step (the consumer stopping the receiver) it does not wait.
    void disconnect() override;

    // Queues the message, or the messages decrypted from it; drops it when
    // stopping, or when it is encrypted and the decryptor is not ready.
    void enqueue(const Data_ptr& message);
    // One tick of the send runnable: delivers the oldest queued message.
    void send_step();
    // Offers one message to the consumer when the gate is open.
    void deliver(const Data_ptr& message);

    // Applies the gate rule; the new gate.
    bool set_gate(Playback_status status);

private:
    void push(const Data_ptr& message);  // under queue_mutex_

    std::atomic<bool> gate_;
    const std::shared_ptr<ext::bst::asio::Io_service_context> pool_;
    util::bus::Receiver_node_handle bus_node_;

    std::mutex runner_mutex_;  // guards runner_; never held while it is destroyed
    std::unique_ptr<run::Runnable_runner> runner_;

    mutable std::mutex queue_mutex_;  // guards what follows
    std::unique_ptr<Message_decryptor> decryptor_;
    std::deque<Data_ptr> queue_;
    std::uint32_t skipped_ = 0;
    std::uint32_t provided_ = 0;
};

} // namespace tavin::lyr::prs
