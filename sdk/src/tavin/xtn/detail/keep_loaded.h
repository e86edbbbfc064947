#pragma once
// Do not include directly; used by the extension registries.
//
// keep_loaded: shares an object made by an extension's code so that an
// owner that keeps the extension's library loaded (the extension pointer,
// or a factory already kept that way) lives as long as the object does.
// The object goes first, through its own code, then the owner.

#include <memory>
#include <utility>

namespace tavin::xtn::detail {

template <typename T, typename Owner>
struct Keep_loaded_deleter {
    Owner owner;
    std::shared_ptr<T> object;

    void operator()(T*) noexcept {
        object.reset();
        owner = Owner();
    }
};

// Null stays null.
template <typename T, typename Owner>
std::shared_ptr<T> keep_loaded(std::shared_ptr<T> object, Owner owner) {
    if (!object) return object;
    T* const raw = object.get();
    return std::shared_ptr<T>(raw, Keep_loaded_deleter<T, Owner>{std::move(owner), std::move(object)});
}

} // namespace tavin::xtn::detail
