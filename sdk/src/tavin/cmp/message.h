#pragma once
// tavin::cmp::Message, the root of the messages that components exchange,
// and its synchronization timestamp.
//
// A message is filled while only its creator holds it and then travels as a
// shared pointer to a constant message. All messages derived from one
// source message point to one timestamp object, by which they can be
// grouped again downstream.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace tavin::cmp {

// When a message or its origin was made: a UTC time with microsecond
// resolution, read from the system clock on construction. Immutable; always
// held through a shared pointer. Timestamps compare by their time value.
class Message_synchronization_timestamp {
public:
    using Time_point = std::chrono::sys_time<std::chrono::microseconds>;

    Message_synchronization_timestamp();
    explicit Message_synchronization_timestamp(Time_point time) noexcept : time_(time) {}

    Time_point time() const noexcept { return time_; }

    friend auto operator<=>(const Message_synchronization_timestamp&,
                            const Message_synchronization_timestamp&) = default;

private:
    Time_point time_;
};

class Component;
class Other_component;

class Message {
public:
    virtual ~Message();
    Message(const Message&) = delete;
    Message& operator=(const Message&) = delete;

    // The type id of the concrete kind: the same string object on every call.
    virtual const std::string& get_type_id() const = 0;

    // The size connection statistics count for the message: the serialized
    // size of the data it carries; 0 unless the kind says otherwise.
    // Thread-safe.
    virtual std::uint64_t statistics_size() const;

    // "any": names no kind; the wildcard of a message type set.
    static const std::string& any_type_id();

    // Never null.
    const std::shared_ptr<const Message_synchronization_timestamp>& synchronization_timestamp() const noexcept {
        return timestamp_;
    }
    // Instance id of the component that emitted the message; empty until sent.
    const std::string& source_instance_id() const noexcept { return source_instance_id_; }

    // Replaces the timestamp by a fresh one (now).
    void renew_synchronization_timestamp();
    // Shares the timestamp object of the other message (the object itself,
    // not a copy of its value).
    void copy_synchronization_timestamp(const Message& other) noexcept;

protected:
    Message();
    void set_source_instance_id(std::string instance_id) { source_instance_id_ = std::move(instance_id); }

private:
    // The output operations of components stamp the sender's instance id.
    friend class Component;
    friend class Other_component;

    std::shared_ptr<const Message_synchronization_timestamp> timestamp_;
    std::string source_instance_id_;
};

using Message_ptr = std::shared_ptr<const Message>;

} // namespace tavin::cmp
