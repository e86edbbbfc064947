#pragma once
// tavin::lyr::prs::Presentation: joins one source of the application to
// the output of a system. The transducer chooses the catalogue entries (a
// live one, a recording location for playback, or both) and connects the
// presentation, which makes one data receiver per entry. The first message
// a receiver delivers makes the transformer chain that turns the messages
// into what the source consumes (and tells the source); every later one is
// pushed into that transformer, or skipped and counted while another
// message is being pushed or the transformer is still being made, so a
// delivery never waits for another. A presentation never keeps its source
// alive.
//
//   Created --connect--> Connected --first message--> Transformer_ready
//                                                 \-> Transformer_failed
//   any --stop--> Stopping
//
// Transformer_failed and Stopping refuse data (the receivers stop).
//
// Thread-safe. `connect` (once), `stop` and destruction come from the
// transducer; `on_data` from the receivers' delivery threads, possibly
// several at once; `on_state_and_time` from the bus. Locks: the state
// mutex, then the receivers mutex; the state mutex, then a try of the
// transformer flag. The data path only ever tries the transformer flag;
// the thread that makes the transformer holds it while it waits for the
// state mutex, which no holder of the state mutex waits for in turn.
// Receivers are stopped (which waits for their deliveries) only while
// neither the state mutex nor the transformer flag is held.
//
// Per message once the transformer is ready: one load of the state, one
// exchange of the transformer flag and the counter, no mutex; state
// changes still go through the state mutex, which the data path takes only
// before the transformer is ready.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tavin/lyr/prs/data_receiver.h"
#include "tavin/lyr/prs/data_receiver_factory.h"
#include "tavin/lyr/prs/message_bus.h"
#include "tavin/lyr/prs/presentation_settings.h"
#include "tavin/util/bus/receiver_node_handle.h"

namespace tavin::pb::controlmessages::v1 {
class OutputCatalogEntry;
}

namespace tavin::tsf {
class Data;
}

namespace tavin::tsfc {
class Combined_transformer;
class Combined_transformer_factory;
} // namespace tavin::tsfc

namespace tavin::lyr {
class Scheduler_engine_access;
class Source;
} // namespace tavin::lyr

namespace tavin::lyr::prs {

class Playback_clock_node;

enum class Presentation_state : std::int32_t {
    created = 0,
    connected = 1,
    transformer_ready = 2,
    transformer_failed = 3,
    stopping = 4,
};

// What `connect` and `create_data_receiver` answer.
enum class Connect_result : std::int32_t {
    no_receiver = 0,
    not_connected = 1,
    connected = 2,
};

class Presentation : public std::enable_shared_from_this<Presentation> {
public:
    using Entry = pb::controlmessages::v1::OutputCatalogEntry;

    // Copies the settings and the location, holds the source weakly (its
    // query name is the source name) and subscribes to State_and_time on
    // the bus. An empty receiver factory stands for `create_data_receiver`.
    // Throws Invalid_pointer for an empty source, factory or bus.
    static std::shared_ptr<Presentation> create(const Settings& settings, std::string owner_name,
                                                const std::shared_ptr<Source>& source,
                                                std::shared_ptr<tsfc::Combined_transformer_factory> transformer_factory,
                                                std::shared_ptr<Message_bus> bus,
                                                std::filesystem::path recording_location,
                                                Data_receiver_factory receiver_factory = {});

    // Stops the receivers when some remain, then logs both counters.
    ~Presentation();
    Presentation(const Presentation&) = delete;
    Presentation& operator=(const Presentation&) = delete;

    // Makes and connects a receiver for each entry given (the live one in
    // mode Live_only when there is no playback entry). All or nothing: a
    // playback receiver that fails undoes the live one, after the locks are
    // released. `connected` only when every receiver connected; the state
    // is Connected then. Called once; the source's selected entry must name
    // the sinks.
    Connect_result connect(const Entry* live, const Entry* playback, const std::shared_ptr<Playback_clock_node>& clock,
                           const std::weak_ptr<Scheduler_engine_access>& engine_access);

    // The callback of every receiver: true to go on receiving.
    bool on_data(const Data_receiver::Data_ptr& message);

    // The bus receiver: keeps the playback status of a State_and_time for
    // receivers made later.
    void on_state_and_time(const Message_ptr& message);

    // Stops the receivers (waiting for their deliveries in progress) and
    // drops the transformer. Must not be called from inside `on_data`.
    void stop();

    Presentation_state state() const;
    std::uint64_t provided() const;
    std::uint64_t skipped() const;
    std::size_t receiver_count() const;
    const std::string& source_name() const noexcept { return source_name_; }
    // Whether the source still exists.
    bool has_source() const noexcept { return !source_.expired(); }

private:
    Presentation(const Settings& settings, std::string owner_name, const std::shared_ptr<Source>& source,
                 std::shared_ptr<tsfc::Combined_transformer_factory> transformer_factory,
                 std::shared_ptr<Message_bus> bus, std::filesystem::path recording_location,
                 Data_receiver_factory receiver_factory);

    // Under both mutexes (of `connect`).
    Connect_result create_data_receiver(Playback_status side, Data_receiver_mode mode, const Entry& entry,
                                        const std::shared_ptr<Playback_clock_node>& clock,
                                        const std::shared_ptr<Scheduler_engine_access>& engine_access,
                                        const std::shared_ptr<Source>& source);

    // Holds the transformer flag for its lifetime when it could take it
    // without waiting.
    class Transformer_turn {
    public:
        explicit Transformer_turn(std::atomic<bool>& busy) noexcept
            : busy_(busy.exchange(true, std::memory_order_acquire) ? nullptr : &busy) {}
        ~Transformer_turn() {
            if (busy_) busy_->store(false, std::memory_order_release);
        }
        Transformer_turn(const Transformer_turn&) = delete;
        Transformer_turn& operator=(const Transformer_turn&) = delete;
        explicit operator bool() const noexcept { return busy_ != nullptr; }

    private:
        std::atomic<bool>* busy_;
    };

    // `on_data` before the transformer is ready (and for the rare message
    // that meets the state changing): the state under the state mutex.
    bool on_data_locked(const Data_receiver::Data_ptr& message);

    // Under the transformer flag only.
    bool create_transformer(const Data_receiver::Data_ptr& first);

    // Under the transformer flag: counts the message provided and hands it
    // to the transformer while the source exists.
    void push(const Data_receiver::Data_ptr& message);

    void stop_receivers();

    const Settings settings_;
    const std::string owner_name_;
    const std::string source_name_;
    const std::weak_ptr<Source> source_;
    const std::shared_ptr<tsfc::Combined_transformer_factory> transformer_factory_;
    const std::shared_ptr<Message_bus> bus_;
    const Data_receiver_factory receiver_factory_;
    const std::filesystem::path recording_location_;
    util::bus::Receiver_node_handle bus_node_;

    // Guards the changes of state_; the data path reads it without.
    mutable std::mutex state_mutex_;
    std::atomic<Presentation_state> state_{Presentation_state::created};
    std::atomic<std::uint64_t> skipped_{0};
    // Counted only by the holder of the transformer flag.
    std::atomic<std::uint64_t> provided_{0};

    mutable std::mutex receivers_mutex_;  // guards receivers_ and playback_status_
    std::vector<std::shared_ptr<Data_receiver>> receivers_;
    Playback_status playback_status_ = Playback_status::live;

    // Guards transformer_ and data_; held while the transformer is made and
    // while a message is pushed, and tried without waiting on the data path.
    std::atomic<bool> transformer_busy_{false};
    std::shared_ptr<tsfc::Combined_transformer> transformer_;
    // The Data last handed to the transformer (it holds that message until
    // the next one) and the same object, writable: refilled for the next
    // message when nobody else holds it, made anew when the transformer
    // kept it.
    std::shared_ptr<const tsf::Data> data_;
    tsf::Data* writable_data_ = nullptr;
};

// Inline: the receivers' callbacks run it for every message.
inline bool Presentation::on_data(const Data_receiver::Data_ptr& message) {
    // The usual case, without the state mutex: a later state change (a stop)
    // lets this message through, as it would under the mutex taken just
    // before the change.
    if (state_.load(std::memory_order_acquire) == Presentation_state::transformer_ready) {
        const Transformer_turn turn(transformer_busy_);
        if (!turn) {
            skipped_.fetch_add(1, std::memory_order_relaxed);
            return true;
        }
        push(message);
        return true;
    }
    return on_data_locked(message);
}

} // namespace tavin::lyr::prs
