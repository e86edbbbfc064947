/*
 * Delivers the publications of a scheduler pipe on the publishing thread itself, with no queue
 * between. create subscribes the gate to the bus; connect finds the pipe and installs a slot that
 * counts each delivery and calls deliver_counted, which picks out the message, decrypts it if
 * needed and offers it to the consumer. The gate is an atomic shared by bus and publishing
 * threads, while one mutex guards the connection pointer and another the decryptor.
 */
#include "tavin/lyr/prs/data_receiver_output_pipe.h"

#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "tavin/cmp/exception.h"
#include "tavin/core/exception.h"
#include "tavin/log/entry.h"
#include "tavin/lyr/prs/message_decryptor.h"
#include "tavin/lyr/scheduler_engine_access.h"
#include "tavin/pb/container/v1/BaseType.pb.h"
#include "tavin/sch/scheduler_output.h"
#include "tavin/sch/scheduler_pipe.h"
#include "tavin/util/same_text.h"

namespace tavin::lyr::prs {
namespace {

const std::string class_name = "tavin::lyr::prs::Data_receiver_output_pipe";

// The pattern needs two %s, filled with the owner first and the sink second.
void write_log(log::Severity severity, const char* pattern, const std::string& owner, const std::string& sink) {
    log::Entry(severity).write(format(Text::format(pattern), owner, sink));
}

} // namespace

std::shared_ptr<Data_receiver_output_pipe> Data_receiver_output_pipe::create(
    const Settings& settings, Data_receiver_description description, std::shared_ptr<Message_bus> bus,
    Callback callback, Playback_status status, std::weak_ptr<Scheduler_engine_access> engine_access) {
    std::shared_ptr<Data_receiver_output_pipe> receiver(
        new Data_receiver_output_pipe(settings, std::move(description), check_pointer(std::move(bus)),
                                      std::move(callback), status, std::move(engine_access)),
        Deleter());
    // The slot holds the receiver alive while it runs.
    Message_bus::Slot slot([raw = receiver.get()](const Message_ptr& message) { raw->on_state_and_time(message); });
    slot.track(receiver->weak_from_this());
    // The node comes first because its id is what the message type is registered under on the next
    // line.
    receiver->bus_node_ = receiver->bus()->add_receiver_node(std::move(slot), 0);
    receiver->bus()->add_receiver(receiver->bus_node_.node_id(), {Message_type::state_and_time});
    return receiver;
}

// The gate is worked out from this->description(), since the parameter has already been moved into
// the base by then.
Data_receiver_output_pipe::Data_receiver_output_pipe(const Settings& settings, Data_receiver_description description,
                                                     std::shared_ptr<Message_bus> bus, Callback callback,
                                                     Playback_status status,
                                                     std::weak_ptr<Scheduler_engine_access> engine_access)
    : Data_receiver(settings, std::move(description), std::move(bus), std::move(callback)),
      engine_access_(std::move(engine_access)), gate_(prs::is_gate_open(this->description().mode, status)) {
    warn_unused_class_settings(this->settings(), class_name);
}

Data_receiver_output_pipe::~Data_receiver_output_pipe() {
    // Has to precede the reset below, as a delivery still in flight may be using decryptor_.
    stop();
    decryptor_.reset();
}

// Every failure returns false before connection_ is touched, so a connection made earlier stays in
// place.
bool Data_receiver_output_pipe::connect() {
    const auto& owner = description().owner_name;
    const auto access = engine_access_.lock();
    if (!access) {
        write_log(log::Severity::Warning, "%s: Cannot connect to '%s' because scheduler engine access is not available.",
            owner, sink_name());
        return false;
    }
    const auto pipe = access->find_pipe(sink_name());
    if (!pipe) {
        write_log(log::Severity::Warning, "%s: Cannot connect to '%s' because it is not available.", owner, sink_name());
        return false;
    }
    if (pipe->type() != sch::Scheduler_pipe::Output) {
        write_log(log::Severity::Warning, "%s: Cannot connect to '%s' because it is not an output pipe.", owner,
            sink_name());
        return false;
    }
    // shared_from_this throws bad_weak_ptr for a receiver that no shared
    // pointer owns.
    const auto self = std::static_pointer_cast<Data_receiver_output_pipe>(shared_from_this());
    // The slot keeps the receiver's delivery state, not the receiver: a
    // delivery counted before `stop` holds the receiver's destruction back
    // until it ends, and one counted after it finds the receiver stopping
    // and does not touch it. Cheaper per message than locking a weak
    // reference, with the same guarantee.
    sch::Scheduler_pipe::Output_slot slot(
        [raw = self.get(), state = delivery_state()](const std::shared_ptr<const sch::Scheduler_output>& output) {
            // Counted before the stopping flag is read. With the flag read first, the receiver
            // could be stopped and destroyed between the check and the count, and raw would
            // dangle.
            const Delivery delivery(*state, raw);
            if (state->stopping.load()) return;
            // A std::exception ends here as a Warning instead of unwinding into the publisher.
            // deliver has no such catch, so its direct callers see the exception.
            try {
                raw->deliver_counted(output);
            } catch (const std::exception& e) {
                log::Entry(log::Severity::Warning)
                    .write(format(Text::format("%s: %s"), raw->description().owner_name, e.what()));
            }
        });
    auto connection = std::make_shared<Scoped_connection>(pipe->connect_receiver(std::move(slot)));
    if (!connection->connected()) {
        write_log(log::Severity::Error, "%s: Cannot connect to '%s'.", owner, sink_name());
        return false;
    }
    write_log(log::Severity::Debug, "%s: Connected to '%s'.", owner, sink_name());
    // Declared outside the block so that an earlier connection is released, and thereby
    // disconnected, only after connection_mutex_ is unlocked.
    std::shared_ptr<Scoped_connection> previous;
    {
        std::lock_guard lock(connection_mutex_);
        previous = std::exchange(connection_, std::move(connection));
    }
    return true;
}

void Data_receiver_output_pipe::disconnect() {
    std::shared_ptr<Scoped_connection> connection;
    {
        std::lock_guard lock(connection_mutex_);
        // Taking the pointer out under the lock means that, of two concurrent calls, one
        // disconnects and the other finds null and returns.
        connection = std::move(connection_);
    }
    if (!connection) return;
    const auto& owner = description().owner_name;
    if (const auto access = engine_access_.lock()) {
        if (access->find_pipe(sink_name())) {
            write_log(log::Severity::Debug, "%s: Disconnect from '%s'", owner, sink_name());
            connection->disconnect();
        }
    } else {
        write_log(log::Severity::Warning, "%s: Cannot disconnect from '%s'", owner, sink_name());
    }
    // Released in every case, which disconnects it.
}

void Data_receiver_output_pipe::deliver(const std::shared_ptr<const sch::Scheduler_output>& output) {
    // Counts the delivery itself; the pipe's slot has already counted its own and calls
    // deliver_counted directly, so neither path counts twice.
    const Delivery delivery(*this);
    deliver_counted(output);
}

void Data_receiver_output_pipe::deliver_counted(const std::shared_ptr<const sch::Scheduler_output>& output) {
    // Tested before the look-up, so while the gate is closed a publication without the sink name
    // is ignored instead of raising Message_not_found.
    if (is_stopping() || !is_gate_open()) return;

    // The size test also keeps begin() from being dereferenced on an empty map. With no entries,
    // find yields end(); with the single entry "b" and the sink "a", the comparison yields end()
    // too, and both cases throw below.
    const auto& messages = output->get_messages();
    // An output pipe publishes one message: its name settles the look-up
    // without hashing.
    const auto found = messages.size() != 1 ? messages.find(sink_name())
                       : util::same_text(messages.begin()->first, sink_name()) ? messages.begin()
                                                                               : messages.end();
    if (found == messages.end()) throw cmp::Message_not_found(sink_name());
    const cmp::Message* message = check_pointer(found->second).get();
    // Base-type messages only; the exact class, which is what pipes carry,
    // is known by its type alone.
    if (typeid(*message) != typeid(cmp::msg::Base_type_safe_message) &&
        message->get_type_id() != cmp::msg::Base_type_safe_message::type_id())
        return;
    const Data_ptr& data = cmp::msg::base_type_safe_of(message);

    bool encrypted = false;
    bool accepted = false;
    std::vector<Data_ptr> decrypted;
    {
        // content holds the read lock until the block ends, so whatever needs the content happens
        // here and the results leave in the variables above. No message is offered while this lock
        // is held.
        const auto content = data->read();
        encrypted = content->encryptions_size() > 0;
        if (encrypted)
            decrypted = decrypt(*content);
        else
            accepted = accepts(*content);
    }
    if (!encrypted) {
        // accepts has already judged this message under the read lock. It is not asked about an
        // encrypted message, whose decrypted messages go through offer instead.
        if (accepted) offer_accepted(data);
        return;
    }
    // Every decrypted message is offered, also after one was refused:
    // offer drops it then, as the receiver is stopping.
    for (const auto& clear : decrypted) offer(clear);
}

std::vector<Data_receiver::Data_ptr> Data_receiver_output_pipe::decrypt(const cmp::msg::Base_type& message) {
    std::lock_guard lock(delivery_mutex_);
    // Made and set up once, under the mutex, because several publishing threads may meet their
    // first encrypted message together.
    if (!decryptor_) {
        decryptor_ = std::make_unique<Message_decryptor>(description().owner_name + ": ");
        decryptor_->set_up(settings());
    }
    // The empty result leaves the caller nothing to offer, so the encrypted message is dropped
    // without an error. set_up is not repeated for later messages.
    if (!decryptor_->is_ready()) return {};
    const auto& list = decryptor_->decrypt(message);
    // Copied while the mutex is held, since list may refer to storage that the next decryption
    // changes.
    return {list.begin(), list.end()};
}

// Needs no mutex because gate_ is atomic. A delivery that has already passed its gate check still
// completes after the gate closes.
void Data_receiver_output_pipe::on_state_and_time(const Message_ptr& message) { update_gate(gate_, message); }

// Returns the pattern with both %s still open; the caller fills them in.
Text Data_receiver_output_pipe::stopped_text() const { return Text::format("%s: Stopped sending data from '%s'"); }

} // namespace tavin::lyr::prs
