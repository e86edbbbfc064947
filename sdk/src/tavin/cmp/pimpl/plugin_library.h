#pragma once
// tavin::cmp::pimpl::Plugin_library: a loaded component plug-in library,
// held by shared reference (Plugin_library_ref). Every factory, component,
// implementation object and object made by the plug-in's code holds one,
// so the library stays loaded while anything made from it lives.
//
// When the last reference goes, the library is released under a process
// lock (no two libraries unload at once): the logger's mutable attributes
// are first given fresh values made by the host, so that no value made by
// the plug-in's code outlives that code, then the library is unloaded.
// Errors of either step are ignored.

#include <filesystem>
#include <memory>
#include <string>

#include <boost/dll/shared_library.hpp>

namespace tavin::cmp::pimpl {

class Plugin_library {
public:
    // Loads the library with the platform's default mode; a failure throws
    // boost::system::system_error.
    explicit Plugin_library(const std::filesystem::path& path);
    ~Plugin_library();
    Plugin_library(const Plugin_library&) = delete;
    Plugin_library& operator=(const Plugin_library&) = delete;

    bool has(const char* symbol) const { return library_.has(symbol); }
    // The export of that name; a missing one throws boost::system::system_error.
    template <typename Function>
    Function& get(const char* symbol) const {
        return library_.get<Function>(symbol);
    }

    const std::filesystem::path& path() const noexcept { return path_; }

private:
    std::filesystem::path path_;
    boost::dll::shared_library library_;
};

using Plugin_library_ref = std::shared_ptr<const Plugin_library>;

} // namespace tavin::cmp::pimpl
