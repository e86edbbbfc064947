#pragma once
// tavin::Signal: the thread-safe signal of the message paths (pipes and
// message-bus nodes). A signal calls its slots one after the other in the
// emitting thread:
//   - slots connected to an integer group run before ungrouped slots, groups
//     in ascending order, and within a group (and among the ungrouped slots)
//     in the order they were connected;
//   - a slot may track objects through weak references: when one of them has
//     expired the slot is not called and its connection ends;
//   - slots are called through tavin::detail::Catching_combiner: a slot that
//     throws a std::exception does not stop the emission, the next slot
//     runs; any other exception ends the emission and reaches the emitter;
//   - one emission may leave out one connection (`emit_excluding`), which is
//     how a pipe owner's own receiver skips the owner's sends.
//
// Emission works on an immutable snapshot of the slot list: connecting and
// disconnecting copy the list, one change at a time, and publish the copy;
// emitting takes the published list with one atomic add and gives it back
// with one atomic subtract, without a lock (and without either while the
// signal has no slot). So emissions run concurrently with each other and
// with (dis)connections, a slot may connect to or emit on the signal that
// calls it, a slot may destroy it, and a slot disconnected during an
// emission may still be called once by an emission that took its snapshot
// before.
//
// Thread-safe. Slots run in the emitting thread.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "tavin/core/catching_combiner.h"
#include "tavin/core/published.h"

namespace tavin {

namespace detail {

// The connection state of one slot; shared by the signal's slot list and
// weakly by the connection handles.
class Slot_state {
public:
    virtual ~Slot_state() = default;
    Slot_state(const Slot_state&) = delete;
    Slot_state& operator=(const Slot_state&) = delete;

    bool connected() const noexcept { return connected_.load(std::memory_order_acquire); }

    // Idempotent; the first call removes the slot from its signal's list.
    void disconnect() noexcept {
        if (connected_.exchange(false, std::memory_order_acq_rel)) remove_from_signal();
    }

protected:
    Slot_state() = default;

private:
    virtual void remove_from_signal() noexcept = 0;

    std::atomic<bool> connected_{true};
};

} // namespace detail

// A handle on one slot's connection. Copyable; does not disconnect when it is
// destroyed. A default-made connection is not connected.
class Connection {
public:
    Connection() = default;
    explicit Connection(const std::shared_ptr<detail::Slot_state>& state) : state_(state), id_(state.get()) {}

    bool connected() const noexcept {
        const auto state = state_.lock();
        return state && state->connected();
    }

    void disconnect() const noexcept {
        if (const auto state = state_.lock()) state->disconnect();
    }

    // Identity of the slot, for `Signal::emit_excluding`; null when empty.
    // Slot states are made by make_shared, so their storage (and address)
    // stays reserved while a connection refers to them.
    const void* id() const noexcept { return id_; }

private:
    std::weak_ptr<detail::Slot_state> state_;
    const void* id_ = nullptr;
};

// A connection that is disconnected when the handle is destroyed or assigned.
// Movable, not copyable.
class Scoped_connection {
public:
    Scoped_connection() = default;
    Scoped_connection(Connection connection) : connection_(std::move(connection)) {}
    Scoped_connection(Scoped_connection&& other) noexcept : connection_(std::exchange(other.connection_, {})) {}
    Scoped_connection& operator=(Scoped_connection&& other) noexcept {
        if (this != &other) {
            connection_.disconnect();
            connection_ = std::exchange(other.connection_, {});
        }
        return *this;
    }
    Scoped_connection(const Scoped_connection&) = delete;
    Scoped_connection& operator=(const Scoped_connection&) = delete;
    ~Scoped_connection() { connection_.disconnect(); }

    bool connected() const noexcept { return connection_.connected(); }
    void disconnect() noexcept { connection_.disconnect(); }
    const void* id() const noexcept { return connection_.id(); }
    // Gives up ownership: the connection stays.
    Connection release() noexcept { return std::exchange(connection_, {}); }

private:
    Connection connection_;
};

// A callable plus the objects it tracks.
template <typename... Args>
class Slot {
public:
    using Function = std::function<void(Args...)>;

    Slot() = default;
    template <typename F, typename = std::enable_if_t<std::is_constructible_v<Function, F&&>>>
    Slot(F&& function) : function_(std::forward<F>(function)) {}

    // The slot is called only while every tracked object is alive.
    template <typename T>
    Slot& track(const std::weak_ptr<T>& object) {
        tracked_.push_back(std::weak_ptr<const void>(object));
        return *this;
    }
    template <typename T>
    Slot& track(const std::shared_ptr<T>& object) {
        return track(std::weak_ptr<T>(object));
    }

    const Function& function() const noexcept { return function_; }
    Function& function() noexcept { return function_; }
    const std::vector<std::weak_ptr<const void>>& tracked() const noexcept { return tracked_; }
    std::vector<std::weak_ptr<const void>>& tracked() noexcept { return tracked_; }

private:
    Function function_;
    std::vector<std::weak_ptr<const void>> tracked_;
};

template <typename Signature>
class Signal;

template <typename... Args>
class Signal<void(Args...)> {
public:
    using Slot_type = Slot<Args...>;

    Signal() : state_(std::make_shared<State>()) {}
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;
    // Ends every connection, so handles report them as disconnected.
    ~Signal() { disconnect_all_slots(); }

    // Connects an ungrouped slot after every other slot.
    Connection connect(Slot_type slot) { return state_->insert(ungrouped, std::move(slot)); }
    // Connects a slot at the back of `group` (groups run in ascending order,
    // before the ungrouped slots).
    Connection connect(int group, Slot_type slot) { return state_->insert(group, std::move(slot)); }

    void operator()(Args... args) const { emit_excluding(nullptr, args...); }

    // Emits to every slot except the one whose connection id is `excluded`
    // (null excludes none).
    void emit_excluding(const void* excluded, Args... args) const {
        const auto snapshot = state_->snapshot();
        if (!snapshot) return;
        const auto invoke = [&](Body& body) { call(body, args...); };
        using Iterator = Call_iterator<decltype(invoke)>;
        const auto* begin = snapshot->data();
        const auto* end = begin + snapshot->size();
        detail::Catching_combiner<void>{}(Iterator(begin, end, excluded, invoke), Iterator(end, end, excluded, invoke));
    }

    std::size_t num_slots() const {
        const auto snapshot = state_->snapshot();
        return snapshot ? snapshot->size() : 0;
    }
    // Without taking the list (an empty list is never published): cheap
    // enough to ask before making an emission's argument.
    bool empty() const noexcept { return state_->slots.empty(); }

    void disconnect_all_slots() {
        const auto snapshot = state_->snapshot();
        if (!snapshot) return;
        for (const auto& body : *snapshot) body->disconnect();
    }

private:
    static constexpr long long ungrouped = std::numeric_limits<long long>::max();

    struct State;

    struct Body final : detail::Slot_state {
        Body(long long group_key, Slot_type slot, std::weak_ptr<State> owner_state)
            : group(group_key), function(std::move(slot.function())), tracked(std::move(slot.tracked())),
              owner(std::move(owner_state)) {}

        void remove_from_signal() noexcept override {
            if (const auto state = owner.lock()) state->erase(this);
        }

        const long long group;
        const typename Slot_type::Function function;
        const std::vector<std::weak_ptr<const void>> tracked;
        const std::weak_ptr<State> owner;
    };

    using List = std::vector<std::shared_ptr<Body>>;
    using Published_list = Published<List>;

    struct State : std::enable_shared_from_this<State> {
        // The list for one emission; empty when there is no slot.
        typename Published_list::Hold snapshot() const noexcept { return slots.take(); }

        Connection insert(long long group, Slot_type slot) {
            auto body = std::make_shared<Body>(group, std::move(slot), this->weak_from_this());
            typename Published_list::Retired old;
            {
                std::lock_guard change(change_mutex);
                const List* current = slots.current();
                List list = current ? *current : List();
                const auto position = std::upper_bound(list.begin(), list.end(), group,
                                                       [](long long g, const auto& b) { return g < b->group; });
                list.insert(position, body);
                old = slots.publish(std::move(list));
            }
            return Connection(std::static_pointer_cast<detail::Slot_state>(body));
        }

        void erase(const Body* body) noexcept {
            typename Published_list::Retired old;
            try {
                std::lock_guard change(change_mutex);
                const List* current = slots.current();
                if (!current) return;
                List list;
                list.reserve(current->size());
                for (const auto& b : *current)
                    if (b.get() != body) list.push_back(b);
                old = list.empty() ? slots.withdraw() : slots.publish(std::move(list));
            } catch (...) {
                // Out of memory: the slot stays in the list but is no longer
                // called, since its connected flag is already false.
            }
            // `old` (and maybe the last reference to the slot's callable) is
            // released here, outside the lock.
        }

        // Serialises the changes of the list; held while a new list is built.
        std::mutex change_mutex;
        Published_list slots;
    };

    // Walks a snapshot for the combiner: skips the excluded slot and slots
    // already disconnected; dereferencing calls the slot.
    template <typename Invoke>
    class Call_iterator {
    public:
        struct Called {};

        Call_iterator(const std::shared_ptr<Body>* position, const std::shared_ptr<Body>* end,
                      const void* excluded, const Invoke& invoke)
            : position_(position), end_(end), excluded_(excluded), invoke_(&invoke) {
            skip();
        }
        Called operator*() const {
            (*invoke_)(**position_);
            return {};
        }
        Call_iterator& operator++() {
            ++position_;
            skip();
            return *this;
        }
        bool operator==(const Call_iterator& other) const noexcept { return position_ == other.position_; }
        bool operator!=(const Call_iterator& other) const noexcept { return position_ != other.position_; }

    private:
        void skip() {
            while (position_ != end_ && (position_->get() == excluded_ || !(*position_)->connected())) ++position_;
        }

        const std::shared_ptr<Body>* position_;
        const std::shared_ptr<Body>* end_;
        const void* excluded_;
        const Invoke* invoke_;
    };

    // Calls one slot while its tracked objects are held alive; a slot whose
    // tracked object has expired is disconnected instead.
    static void call(Body& body, Args... args) {
        const auto& tracked = body.tracked;
        if (tracked.empty()) {
            body.function(args...);
            return;
        }
        if (tracked.size() == 1) {  // a pipe's downstream model
            const auto object = tracked.front().lock();
            if (!object) {
                body.disconnect();
                return;
            }
            body.function(args...);
            return;
        }
        constexpr std::size_t inline_count = 4;
        std::shared_ptr<const void> held[inline_count];
        std::vector<std::shared_ptr<const void>> more;
        for (std::size_t i = 0; i < tracked.size(); ++i) {
            auto object = tracked[i].lock();
            if (!object) {
                body.disconnect();
                return;
            }
            if (i < inline_count)
                held[i] = std::move(object);
            else
                more.push_back(std::move(object));
        }
        body.function(args...);
    }

    std::shared_ptr<State> state_;
};

} // namespace tavin
