/*
 * Builds an entry from a checked factory, with no runnable slots yet; the registry sizes them in
 * create_runnables.
 */
#include "tavin/xtn/runnable_factory_entry.h"

#include "tavin/core/exception.h"
#include "tavin/xtn/extension_runnable.h"
#include "tavin/xtn/runnable_factory.h"

namespace tavin::xtn {

Runnable_factory_entry::Runnable_factory_entry(std::shared_ptr<Runnable_factory> factory_)
    : factory(check_pointer(std::move(factory_))) {}

} // namespace tavin::xtn
