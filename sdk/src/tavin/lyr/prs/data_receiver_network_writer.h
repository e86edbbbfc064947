#pragma once
// tavin::lyr::prs::Data_receiver_network_writer: the data receiver fed by
// a network writer of a remote system. It subscribes to the writer's
// ZeroMQ endpoint (the catalogue entry's Url, unchanged) with a SUB socket
// in a receive loop of its own, one base-type message per frame, and hands
// each message to the writer base, which queues and delivers it. Frames
// that are no message are dropped by the loop. An endpoint nobody serves
// just yields nothing: ZeroMQ keeps trying, and the loop never reopens its
// socket because of silence. Its poll timeout (500 ms) bounds how long
// `disconnect` waits for the loop.
//
// The receiver takes no settings of its own: settings under
// "class.tavin::lyr::prs::Data_receiver_network_writer" draw a Warning.
//
// Thread-safe as its base: the loop on a pool thread of its own, the send
// runnable on another, gate changes on the bus's threads.

#include <memory>
#include <mutex>
#include <string>

#include "tavin/lyr/prs/data_receiver_writer.h"

namespace tavin::lyr::prs {

class Data_receiver_network_writer final : public Data_receiver_writer {
public:
    static constexpr int poll_timeout_ms = 500;

    // A receiver listening to State_and_time on the bus (Invalid_pointer
    // for an empty bus); not yet connected.
    static std::shared_ptr<Data_receiver_network_writer> create(const Settings& settings,
                                                                Data_receiver_description description,
                                                                std::shared_ptr<Message_bus> bus, Callback callback,
                                                                Playback_status status, std::string endpoint);

    // Stops (loop, send runnable, deliveries in flight) first.
    ~Data_receiver_network_writer() override;

    const std::string& endpoint() const noexcept { return endpoint_; }

private:
    Data_receiver_network_writer(const Settings& settings, Data_receiver_description description,
                                 std::shared_ptr<Message_bus> bus, Callback callback, Playback_status status,
                                 std::string endpoint);

    // Starts the receive loop (replacing an earlier one), then the base's.
    bool connect() override;
    // Stops the loop, within one poll timeout, then the base's.
    void disconnect() override;

    const std::string endpoint_;
    std::mutex loop_mutex_;  // guards loop_runner_; never held while it is destroyed
    std::unique_ptr<run::Runnable_runner> loop_runner_;
};

} // namespace tavin::lyr::prs
