#pragma once
// tavin::cmp::pimpl::Plugin_object_deleter: the deleter of shared pointers
// to objects made by a plug-in's code (messages, properties, runnables,
// implementation objects, discoverer factories). It destroys the object
// through its virtual destructor, so the plug-in's own code frees it, and
// holds a library reference, released with the pointer's bookkeeping after
// the object is gone.

#include <memory>

#include "tavin/cmp/pimpl/plugin_library.h"
#include "tavin/core/exception.h"

namespace tavin::cmp::pimpl {

template <typename T>
struct Plugin_object_deleter {
    // An empty reference throws Invalid_pointer.
    explicit Plugin_object_deleter(Plugin_library_ref library_) : library(check_pointer(std::move(library_))) {}

    void operator()(T* object) const noexcept { delete object; }

    Plugin_library_ref library;
};

// Takes over an object made by the plug-in. A failed allocation of the
// bookkeeping destroys the object and propagates the error.
template <typename T>
std::shared_ptr<T> adopt_plugin_object(T* object, const Plugin_library_ref& library) {
    return std::shared_ptr<T>(object, Plugin_object_deleter<T>(library));
}

} // namespace tavin::cmp::pimpl
