#pragma once
// tavin::contracts::Pipe_implementation: one named pipe over one message
// type, owned through a shared pointer by the pipe's owner and shared with
// the `Shared_pipe` wrappers of pipe containers. The owner sends through the
// flow model's `send` and installs its receive function with `set_receiver`;
// another party may attach a callable with `connect_receiver` on a pipe that
// gives messages out.
//
// The connection list is not guarded: `connect` and `disconnect` on one pipe
// must not run concurrently (owners wire pipes at set-up and tear-down, from
// one thread). Sending and receiving are thread-safe.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tavin/contracts/forward_pipe_flow_model.h"
#include "tavin/contracts/in_pipe_flow_model.h"
#include "tavin/contracts/out_pipe_flow_model.h"
#include "tavin/contracts/pipe.h"
#include "tavin/contracts/pipe_flow_model.h"

namespace tavin::contracts {

template <typename M>
class Pipe_implementation {
public:
    using Message = M;
    using Flow_model = Pipe_flow_model<Pipe_implementation>;

    // The model for a direction code: 2 In, 4 Out, 6 Forward; null for any
    // other code.
    static std::shared_ptr<Flow_model> create_flow_model(std::int32_t direction) {
        switch (direction) {
        case in_direction: return std::make_shared<In_pipe_flow_model<Pipe_implementation>>();
        case out_direction: return std::make_shared<Out_pipe_flow_model<Pipe_implementation>>();
        case forward_direction: return std::make_shared<Forward_pipe_flow_model<Pipe_implementation>>();
        default: return nullptr;
        }
    }

    Pipe_implementation(std::string name, std::int32_t direction)
        : name_(std::move(name)), flow_model_(create_flow_model(direction)) {}
    // Takes a ready model (the historian pipe is made this way).
    Pipe_implementation(std::string name, std::shared_ptr<Flow_model> flow_model)
        : name_(std::move(name)), flow_model_(std::move(flow_model)) {}

    Pipe_implementation(const Pipe_implementation&) = delete;
    Pipe_implementation& operator=(const Pipe_implementation&) = delete;

    const std::string& name() const noexcept { return name_; }
    // Null when the pipe was made with an unknown direction code.
    const std::shared_ptr<Flow_model>& flow_model() const noexcept { return flow_model_; }
    std::int32_t direction() const { return flow_model_ ? flow_model_->direction() : 0; }

    // Makes this pipe receive from `source`; true when a connection was made.
    // Connecting the same pipes twice makes two connections.
    bool connect(Pipe_implementation& source, const Connection_names& names) {
        if (!flow_model_) return false;
        Connection connection = flow_model_->connect_from(source);
        if (!connection.connected()) return false;
        connections_.push_back({names, std::move(connection)});
        return true;
    }

    // Removes every connection for an empty set, else those made with one of
    // `names`. Returns how many were removed.
    std::uint64_t disconnect(const Connection_names& names) {
        std::uint64_t count = 0;
        if (names.empty()) {
            for (auto& entry : connections_) entry.connection.disconnect();
            count = connections_.size();
            connections_.clear();
            return count;
        }
        std::vector<Entry> kept;
        for (auto& entry : connections_) {
            if (shares_a_name(entry.names, names)) {
                entry.connection.disconnect();
                ++count;
            } else {
                kept.push_back(std::move(entry));
            }
        }
        connections_ = std::move(kept);
        return count;
    }

    std::size_t connection_count() const noexcept { return connections_.size(); }

private:
    struct Entry {
        Connection_names names;
        Connection connection;  // not scoped: destroying the pipe ends nothing by itself
    };

    static bool shares_a_name(const Connection_names& own, const Connection_names& given) {
        for (const auto& name : given)
            if (own.count(name)) return true;
        return false;
    }

    const std::string name_;
    std::vector<Entry> connections_;
    const std::shared_ptr<Flow_model> flow_model_;
};

} // namespace tavin::contracts
