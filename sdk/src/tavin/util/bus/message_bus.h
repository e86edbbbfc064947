#pragma once
// tavin::util::bus::Message_bus: the typed publish/subscribe bus inside a
// layer, the presentation layer and each scheduler engine. Receiver nodes
// register and get an integer id; a node subscribes to message types or to
// all types; a sender hands a message to the bus, which finds the receivers
// by the message's type (or by node id) and hands each delivery to the
// scheduler policy, which decides on which thread, and whether at all, the
// receiver runs.
//
// Policies:
//   Message                 the type delivered (a shared pointer or a small
//                           value holding one), passed by constant reference;
//   Message_type            the subscription key (an enumeration or a bool);
//   Message_type_extractor  callable giving the Message_type of a message;
//   Node_id_provider        `next_id()`: ids 0, 1, 2, ... (a keyed provider
//                           also names ids by keys from the same counter);
//   Statistics_computer     `measure(message)` once per keyed send and
//                           `count_measured(sender, receiver, measure)` for
//                           each keyed delivery; a computer that keeps
//                           counters per path also gives
//                           `path_counter(sender, receiver)`, looked up once
//                           per keyed receiver, and counts with
//                           `count_measured(path, measure)`;
//   Message_scheduler       `schedule(message, signal, keys)` → accepted.
//
// Thread-safe. Registering takes the bus lock exclusively; a send takes the
// published receiver lists without it (a keyed send takes it shared to look
// a node up), so receivers may register nodes or send on the same bus from
// inside their slot. A receiver that
// throws a std::exception does not keep the other receivers from their
// delivery.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tavin/core/published.h"
#include "tavin/core/signal.h"
#include "tavin/util/bus/delivery.h"
#include "tavin/util/bus/invalid_receiver_node_id.h"
#include "tavin/util/bus/receiver_node_handle.h"

namespace tavin::util::bus {

namespace detail {

// Hashes a subscription key by its value (enumerations by their underlying
// integer).
struct Message_type_hash {
    template <typename T>
    std::size_t operator()(const T& value) const noexcept {
        if constexpr (std::is_enum_v<T>)
            return std::hash<std::underlying_type_t<T>>{}(static_cast<std::underlying_type_t<T>>(value));
        else
            return std::hash<T>{}(value);
    }
};

// The per-path counter handle of a statistics policy, or nothing.
template <typename Computer>
struct Path_counter_of {
    using type = std::nullptr_t;
};
template <typename Computer>
    requires requires(Computer& computer) { computer.path_counter(Node_id{}, Node_id{}); }
struct Path_counter_of<Computer> {
    using type = decltype(std::declval<Computer&>().path_counter(Node_id{}, Node_id{}));
};

} // namespace detail

template <typename Message, typename Message_type, typename Message_type_extractor, typename Node_id_provider,
          typename Statistics_computer, typename Message_scheduler>
class Message_bus {
public:
    using Message_signal = Signal<void(const Message&)>;
    using Slot = tavin::Slot<const Message&>;

    using Path_counter = typename detail::Path_counter_of<Statistics_computer>::type;
    static constexpr bool counts_paths = !std::is_same_v<Path_counter, std::nullptr_t>;

    // A receiver node looked up once, with the statistics counter of its
    // path, for a sender that delivers to fixed receivers (a scheduler
    // engine's graph). One made for an id the bus did not hold yet is
    // looked up again at each delivery.
    struct Keyed_receiver {
        Node_id id = 0;
        std::shared_ptr<Message_signal> signal;
        std::int32_t kind = 0;
        Path_counter path{};
    };

    Message_bus() = default;
    Message_bus(const Message_bus&) = delete;
    Message_bus& operator=(const Message_bus&) = delete;

    // Registers a receiver node of the given kind and connects `slot` to it.
    Receiver_node_handle add_receiver_node(Slot slot, std::int32_t kind) {
        std::unique_lock lock(mutex_);
        const Node_id id = node_id_provider_.next_id();
        auto signal = std::make_shared<Message_signal>();
        Connection connection = signal->connect(std::move(slot));
        nodes_.insert_or_assign(id, Node{std::move(signal), kind});
        return Receiver_node_handle(std::move(connection), id);
    }

    // Subscribes a node to each type of the list, in order. Throws
    // Invalid_receiver_node_id for an unknown id (when the list is not
    // empty), before any change. A node subscribed to all types is left as
    // it is.
    void add_receiver(Node_id id, const std::vector<Message_type>& types) {
        typename Published_table::Retired old;  // released after the lock
        std::unique_lock lock(mutex_);
        if (types.empty()) return;
        check_node(id);
        if (contains(all_types_, id)) return;
        bool changed = false;
        for (const auto& type : types) {
            auto& ids = type_table_[type];
            if (contains(ids, id)) continue;
            ids.push_back(id);
            changed = true;
        }
        if (changed) old = publish_table();
    }

    // Subscribes a node to every type (and removes it from the per-type sets).
    void add_receiver_for_all_types(Node_id id) {
        typename Published_table::Retired old;  // released after the lock
        std::unique_lock lock(mutex_);
        check_node(id);
        for (auto& [type, ids] : type_table_) ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
        if (!contains(all_types_, id)) all_types_.push_back(id);
        old = publish_table();
    }

    // Delivers to every all-types receiver, then to every receiver of the
    // message's type. Returns the number of deliveries the scheduler
    // accepted. `sender` keys the deliveries for the executor scheduler.
    std::uint32_t send(const Message& message, Node_id sender = no_sender) {
        const auto table = delivery_table_.take();
        if (!table) return 0;
        const auto it = table->by_type.find(Message_type_extractor{}(message));
        const Targets& targets = it != table->by_type.end() ? it->second : table->all_types;
        std::uint32_t accepted = 0;
        for (const auto& target : targets)
            if (scheduler_.schedule(message, target.signal, Delivery_keys{sender, target.id, target.kind}))
                ++accepted;
        return accepted;
    }

    // Delivers to one node; false when no node has the id or the scheduler
    // refused.
    bool send_to_node(Node_id id, const Message& message, Node_id sender = no_sender) {
        std::shared_ptr<Message_signal> signal;
        std::int32_t kind = 0;
        if (!find_node(id, signal, kind)) return false;
        return scheduler_.schedule(message, signal, Delivery_keys{sender, id, kind});
    }

    // A keyed delivery from `sender` to `receiver` (the scheduler engine's
    // nodes): the statistics policy counts it, then the scheduler runs it.
    // False when the receiver is unknown or the scheduler refused.
    bool send_keyed(Node_id sender, Node_id receiver, const Message& message) {
        std::shared_ptr<Message_signal> signal;
        std::int32_t kind = 0;
        if (!find_node(receiver, signal, kind)) return false;
        statistics_computer_.count(sender, receiver, message);
        return scheduler_.schedule(message, signal, Delivery_keys{sender, receiver, kind});
    }

    // The receiver `id` for send_keyed over a list from `sender`.
    Keyed_receiver keyed_receiver(Node_id sender, Node_id id) {
        Keyed_receiver receiver{id, nullptr, 0, {}};
        find_node(id, receiver.signal, receiver.kind);
        if constexpr (counts_paths) receiver.path = statistics_computer_.path_counter(sender, id);
        return receiver;
    }

    // Keyed deliveries of one message from `sender` to each receiver of the
    // list, in order, as send_keyed does them one by one; the statistics
    // policy measures the message once. Returns the number the scheduler
    // accepted.
    std::uint32_t send_keyed(Node_id sender, const std::vector<Keyed_receiver>& receivers, const Message& message) {
        if (receivers.empty()) return 0;
        const auto measure = statistics_computer_.measure(message);
        std::uint32_t accepted = 0;
        for (const Keyed_receiver& receiver : receivers) {
            const std::shared_ptr<Message_signal>* signal = &receiver.signal;
            std::int32_t kind = receiver.kind;
            std::shared_ptr<Message_signal> found;
            if (!*signal) {
                if (!find_node(receiver.id, found, kind)) continue;
                signal = &found;
            }
            if constexpr (counts_paths)
                statistics_computer_.count_measured(receiver.path, measure);
            else
                statistics_computer_.count_measured(sender, receiver.id, measure);
            if (scheduler_.schedule(message, *signal, Delivery_keys{sender, receiver.id, kind})) ++accepted;
        }
        return accepted;
    }

    Node_id_provider& node_id_provider() noexcept { return node_id_provider_; }
    Statistics_computer& statistics_computer() noexcept { return statistics_computer_; }
    Message_scheduler& scheduler() noexcept { return scheduler_; }

private:
    struct Node {
        std::shared_ptr<Message_signal> signal;
        std::int32_t kind;
    };

    struct Target {
        Node_id id;
        std::shared_ptr<Message_signal> signal;
        std::int32_t kind;
    };
    using Targets = std::vector<Target>;

    // The ready-made receiver lists of a send: all-types receivers, then
    // the type's own.
    struct Delivery_table {
        std::unordered_map<Message_type, Targets, detail::Message_type_hash> by_type;
        // The list of a type without receivers of its own.
        Targets all_types;
    };
    using Published_table = tavin::Published<Delivery_table>;

    static bool contains(const std::vector<Node_id>& ids, Node_id id) {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    }

    void check_node(Node_id id) const {
        if (!nodes_.count(id)) throw Invalid_receiver_node_id(id);
    }

    bool find_node(Node_id id, std::shared_ptr<Message_signal>& signal, std::int32_t& kind) const {
        std::shared_lock lock(mutex_);
        const auto it = nodes_.find(id);
        if (it == nodes_.end()) return false;
        signal = it->second.signal;
        kind = it->second.kind;
        return true;
    }

    // All-types receivers first, then the type's own receivers.
    Targets make_list(const std::vector<Node_id>& first, const std::vector<Node_id>& second) const {
        Targets list;
        list.reserve(first.size() + second.size());
        for (const auto* ids : {&first, &second})
            for (const Node_id id : *ids) {
                const Node& node = nodes_.at(id);
                list.push_back(Target{id, node.signal, node.kind});
            }
        return list;
    }

    // Publishes the receiver lists of the tables as they now are; the caller
    // holds mutex_ exclusively and releases the old lists after it.
    typename Published_table::Retired publish_table() {
        Delivery_table table;
        table.all_types = make_list(all_types_, {});
        for (const auto& [type, ids] : type_table_)
            if (!ids.empty()) table.by_type.emplace(type, make_list(all_types_, ids));
        if (table.all_types.empty() && table.by_type.empty()) return delivery_table_.withdraw();
        return delivery_table_.publish(std::move(table));
    }

    // Guards everything below (delivery_table_ only against other writers).
    // Deliveries never run under it.
    mutable std::shared_mutex mutex_;
    Node_id_provider node_id_provider_;
    Statistics_computer statistics_computer_;
    std::unordered_map<Node_id, Node> nodes_;
    std::unordered_map<Message_type, std::vector<Node_id>, detail::Message_type_hash> type_table_;
    std::vector<Node_id> all_types_;
    // Rebuilt from the tables above at each subscription; a send takes it
    // without the lock.
    Published_table delivery_table_;
    // Last, so it is destroyed first: an executor scheduler joins its workers
    // before the tables they might read, and the node signals its tasks
    // call, go away.
    Message_scheduler scheduler_;
};

} // namespace tavin::util::bus
