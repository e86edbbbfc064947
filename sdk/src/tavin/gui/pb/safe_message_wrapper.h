#pragma once
// tavin::gui::pb::Safe_message_wrapper: a read-only wrapper over a message
// in a reader/writer-safe holder. It keeps the holder and a shared lock of
// it for its whole life, so the message cannot change under QML; a writer
// of the same holder waits until the wrapper is destroyed. The lock goes
// first, then the holder.
//
// Made on the GUI thread and used there; never held by a thread that also
// writes the holder.

#include <memory>
#include <utility>

#include "tavin/core/exception.h"
#include "tavin/gui/pb/const_message_wrapper_base.h"

namespace tavin::gui::pb {

template <typename Holder, typename Reader = typename Holder::reader_type>
class Safe_message_wrapper : public Const_message_wrapper_base {
public:
    // Shares the holder; a null one throws Invalid_pointer.
    explicit Safe_message_wrapper(std::shared_ptr<Holder> holder, QObject* parent = nullptr)
        : Safe_message_wrapper(checked(holder), checked(holder)->read(), parent) {}

    const std::shared_ptr<Holder>& holder() const noexcept { return holder_; }

private:
    Safe_message_wrapper(std::shared_ptr<Holder>& holder, Reader reader, QObject* parent)
        : Const_message_wrapper_base(reader.get(), parent), holder_(std::move(holder)), reader_(std::move(reader)) {}

    static std::shared_ptr<Holder>& checked(std::shared_ptr<Holder>& holder) {
        if (!holder) throw Invalid_pointer();
        return holder;
    }

    std::shared_ptr<Holder> holder_;
    Reader reader_;  // after the holder, so it goes first
};

} // namespace tavin::gui::pb
