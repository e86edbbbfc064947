#pragma once
// tavin::run::Runnable_wrapper_with_type: makes a runnable of any object
// with run() and stop(), of the kind given as template argument
// (Runnable::blocking or Runnable::non_blocking).

#include <memory>
#include <utility>

#include "tavin/core/exception.h"
#include "tavin/run/runnable.h"

namespace tavin::run {

template <typename T, int Type>
class Runnable_wrapper_with_type : public Runnable {
    static_assert(Type == Runnable::blocking || Type == Runnable::non_blocking);

public:
    // Throws Invalid_pointer for an empty object.
    explicit Runnable_wrapper_with_type(std::shared_ptr<T> object) : object_(check_pointer(std::move(object))) {}

    int type() const override { return Type; }
    void run() override { object_->run(); }
    void stop() override { object_->stop(); }

    const std::shared_ptr<T>& object() const noexcept { return object_; }

private:
    std::shared_ptr<T> object_;
};

} // namespace tavin::run
