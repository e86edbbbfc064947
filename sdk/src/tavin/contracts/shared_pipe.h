/*
 * Forwards Pipe calls to the shared implementation, which does the wiring. A connect passes from
 * the pointer overload to the reference one and on to the receiving pipe's implementation, which
 * records the connection, so a later disconnect must be made on the receiver, not on the source.
 * Without an implementation the name is empty, the direction is 0 and nothing connects.
 */
#pragma once
// tavin::contracts::Shared_pipe: the `Pipe` that pipe containers hold: a
// wrapper sharing one `Pipe_implementation` with the pipe's owner. Pipes of
// different message types never connect.

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>

#include "tavin/contracts/pipe.h"
#include "tavin/core/exception.h"

namespace tavin::contracts {

template <typename Implementation>
class Shared_pipe final : public Pipe {
public:
    explicit Shared_pipe(std::shared_ptr<Implementation> implementation)
        : implementation_(std::move(implementation)) {}

    const std::shared_ptr<Implementation>& implementation() const noexcept { return implementation_; }

    std::string name() const override { return implementation_ ? implementation_->name() : std::string(); }

    std::int32_t direction() const override { return implementation_ ? implementation_->direction() : 0; }

    bool connect(const std::shared_ptr<Pipe>& source, const Connection_names& names) override {
        return source ? connect(*source, names) : false;
    }

    bool connect(Pipe& source, const Connection_names& names) override {
        // Compares exact dynamic types, so a wrapper over another message type gives false here
        // and never reaches the cast, whose failure throws.
        if (typeid(source) != typeid(Shared_pipe)) return false;
        auto* peer = dynamic_cast<Shared_pipe*>(&source);
        if (!peer) throw Bad_down_cast();
        // Either wrapper may hold null, and both pointers are dereferenced below.
        if (!implementation_ || !peer->implementation_) return false;
        return implementation_->connect(*peer->implementation_, names);
    }

    std::uint64_t disconnect(const Connection_names& names) override {
        return implementation_ ? implementation_->disconnect(names) : 0;
    }

private:
    std::shared_ptr<Implementation> implementation_;
};

} // namespace tavin::contracts
