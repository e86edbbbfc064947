#include "tavin/core/cleaner.h"

#include <map>
#include <mutex>

#include "tavin/core/singleton_slot.h"

namespace tavin {
namespace {

constinit Singleton_slot<Cleaner> cleaner_slot;

std::mutex cleanup_mutex;

std::map<std::string, std::function<void()>>& cleanup_functions() {
    static std::map<std::string, std::function<void()>> functions;
    return functions;
}

} // namespace

Cleaner::~Cleaner() {
    // Taken out of the registry first: a function may register another one
    // (kept for the next cleaner) without deadlocking on the mutex.
    std::map<std::string, std::function<void()>> functions;
    {
        std::lock_guard lock(cleanup_mutex);
        functions.swap(cleanup_functions());
    }
    for (auto& [key, function] : functions) {
        // One failing function must neither end the process from this
        // destructor nor keep the others from running.
        try {
            if (function) function();
        } catch (...) {
        }
    }
}

std::shared_ptr<Cleaner> Cleaner::instance() {
    return cleaner_slot.instance([] { return std::make_shared<Cleaner>(); });
}

std::shared_ptr<Cleaner> Cleaner::peek() { return cleaner_slot.peek(); }

void Cleaner::add_cleanup_function(const std::string& key, std::function<void()> function) {
    std::lock_guard lock(cleanup_mutex);
    cleanup_functions()[key] = std::move(function);
}

} // namespace tavin
