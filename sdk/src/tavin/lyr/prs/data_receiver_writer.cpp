#include "tavin/lyr/prs/data_receiver_writer.h"

#include <string>
#include <utility>
#include <vector>

#include "tavin/ext/bst/asio/io_service_context.h"
#include "tavin/log/entry.h"
#include "tavin/lyr/prs/message_decryptor.h"
#include "tavin/pb/container/v1/BaseType.pb.h"
#include "tavin/run/runnable_runner.h"
#include "tavin/run/simple_blocking_runnable.h"

namespace tavin::lyr::prs {
Data_receiver_writer::Data_receiver_writer(const Settings& settings, Data_receiver_description description,
                                           std::shared_ptr<Message_bus> bus, Callback callback,
                                           Playback_status status)
    : Data_receiver(settings, std::move(description), std::move(bus), std::move(callback)),
      gate_(prs::is_gate_open(this->description().mode, status)),
      pool_(ext::bst::asio::Io_service_context::instance()) {}

Data_receiver_writer::~Data_receiver_writer() {
    Data_receiver_writer::disconnect();
    log::Entry(log::Severity::Debug)
        .write(format(Text::format("%s: Destruct receiver for source '%s': provided = %s, skipped = %s."),
                      description().owner_name, sink_name(), std::to_string(provided()), std::to_string(skipped())));
}

std::uint32_t Data_receiver_writer::skipped() const {
    std::lock_guard lock(queue_mutex_);
    return skipped_;
}

std::uint32_t Data_receiver_writer::provided() const {
    std::lock_guard lock(queue_mutex_);
    return provided_;
}

void Data_receiver_writer::listen(const std::vector<Message_type>& types) {
    const std::weak_ptr<Data_receiver> self = weak_from_this();
    // The slot holds the receiver alive while it runs.
    Message_bus::Slot slot([raw = this](const Message_ptr& message) { raw->on_presentation_message(message); });
    slot.track(self);
    bus_node_ = bus()->add_receiver_node(std::move(slot), 0);
    bus()->add_receiver(bus_node_.node_id(), types);
}

bool Data_receiver_writer::connect() {
    // The step holds the receiver only while it runs: the runnable may
    // outlive it (see disconnect). bad_weak_ptr for a receiver that no
    // shared pointer owns.
    std::weak_ptr<Data_receiver_writer> weak =
        std::static_pointer_cast<Data_receiver_writer>(shared_from_this());
    auto runnable = std::make_shared<run::Simple_blocking_runnable<>>(
        send_period, send_period, run::Blocking_runnable<>::start_at_once, [weak = std::move(weak)] {
            // When this is the last owner, the receiver goes here, inside
            // the step, and destroys the runner of this very runnable.
            if (const auto self = weak.lock()) self->send_step();
        });
    auto runner = pool_->make_runner(std::move(runnable), 1);
    std::unique_ptr<run::Runnable_runner> previous;
    {
        std::lock_guard lock(runner_mutex_);
        previous = std::exchange(runner_, std::move(runner));
    }
    previous.reset();
    pool_->status();
    return true;
}

void Data_receiver_writer::disconnect() {
    std::unique_ptr<run::Runnable_runner> runner;
    {
        std::lock_guard lock(runner_mutex_);
        runner = std::move(runner_);
    }
    // Waits for the step under way, unless this is that step (a consumer
    // stopping the receiver from its callback, or letting go of it): then
    // the send runnable ends once the step returns.
    runner.reset();
}

void Data_receiver_writer::enqueue(const Data_ptr& message) {
    if (is_stopping() || !message) return;
    std::lock_guard lock(queue_mutex_);
    const auto content = message->read();
    if (content->encryptions_size() == 0) {
        push(message);
        return;
    }
    if (!decryptor_) {
        decryptor_ = std::make_unique<Message_decryptor>(description().owner_name + ": ");
        decryptor_->set_up(settings());
    }
    if (!decryptor_->is_ready()) return;
    for (const auto& decrypted : decryptor_->decrypt(*content)) push(decrypted);
}

void Data_receiver_writer::push(const Data_ptr& message) {
    if (queue_.size() >= queue_capacity) {
        queue_.pop_front();
        ++skipped_;
    }
    queue_.push_back(message);
}

void Data_receiver_writer::send_step() {
    if (is_stopping()) return;
    Data_ptr message;
    {
        std::lock_guard lock(queue_mutex_);
        if (queue_.empty()) return;
        message = std::move(queue_.front());
        queue_.pop_front();
        ++provided_;
    }
    deliver(message);
}

void Data_receiver_writer::deliver(const Data_ptr& message) {
    const Delivery delivery(*this);
    if (!is_gate_open()) return;
    offer(message);
}

bool Data_receiver_writer::set_gate(Playback_status status) {
    const bool open = prs::is_gate_open(description().mode, status);
    gate_.store(open, std::memory_order_release);
    return open;
}

void Data_receiver_writer::on_presentation_message(const Message_ptr& message) { update_gate(gate_, message); }

} // namespace tavin::lyr::prs
