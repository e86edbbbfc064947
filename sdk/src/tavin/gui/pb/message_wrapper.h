#pragma once
// tavin::gui::pb::Message_wrapper: a read/write wrapper that owns its
// message, a shared T, from construction on. `create` replaces it with a new
// empty T (other owners keep the old one alive); `clear` lets it go.
// GUI thread only.
//
// The members are defined below the class, not inline, so a header naming
// a wrapper of a generated message can declare its instantiation extern
// (the message type stays incomplete there) and one .cpp instantiates it.

#include <memory>
#include <utility>

#include "tavin/gui/pb/message_wrapper_base.h"

namespace tavin::gui::pb {

template <typename T>
class Message_wrapper : public Message_wrapper_base {
public:
    explicit Message_wrapper(QObject* parent = nullptr);

    void create() override;
    void clear() override;

    // The owned message; empty after `clear`.
    const std::shared_ptr<T>& shared_message() const noexcept { return owned_; }
    // Hands the message over and leaves the wrapper without one.
    std::shared_ptr<T> take_message();

private:
    std::shared_ptr<T> owned_;
};

template <typename T>
Message_wrapper<T>::Message_wrapper(QObject* parent)
    : Message_wrapper_base(nullptr, parent), owned_(std::make_shared<T>()) {
    attach(owned_.get());
}

template <typename T>
void Message_wrapper<T>::create() {
    owned_ = std::make_shared<T>();
    attach(owned_.get());
}

template <typename T>
void Message_wrapper<T>::clear() {
    attach(nullptr);
    owned_.reset();
}

template <typename T>
std::shared_ptr<T> Message_wrapper<T>::take_message() {
    auto taken = owned_;
    clear();
    return taken;
}

} // namespace tavin::gui::pb
