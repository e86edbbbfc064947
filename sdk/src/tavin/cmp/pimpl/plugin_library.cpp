/*
 * Loads a plug-in library on construction and, on destruction, resets the logger's attributes and
 * unloads the library under one process-wide mutex.
 */
#include "tavin/cmp/pimpl/plugin_library.h"

#include <mutex>

#include "tavin/log/logger.h"

namespace tavin::cmp::pimpl {

namespace {

// Serialises the unloading of libraries.
std::mutex release_mutex;

} // namespace

Plugin_library::Plugin_library(const std::filesystem::path& path)
    : path_(path), library_(boost::dll::fs::path(path.native()), boost::dll::load_mode::default_mode) {}

Plugin_library::~Plugin_library() {
    std::lock_guard lock(release_mutex);
    try {
        if (const auto logger = log::Logger::peek()) logger->reset_attributes();
    } catch (...) {
    }
    // A separate try block, so the unload is still attempted when the reset above throws.
    try {
        library_.unload();
    } catch (...) {
    }
}

} // namespace tavin::cmp::pimpl
