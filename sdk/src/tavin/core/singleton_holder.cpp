/*
 * Fills a vector of owning pointers from the entries, empties it from the back, then lets the
 * Checker's destructor peek at each entry for remaining owners. The vector must be emptied before
 * checker_ is reset, or the report would count the holder's own references.
 */
#include "tavin/core/singleton_holder.h"

#include <iostream>

#include "tavin/core/exception.h"

namespace tavin {

Singleton_holder::Singleton_holder(std::vector<Singleton_entry> entries)
    : entries_(std::move(entries)), checker_(std::make_unique<Checker>(entries_)) {
    singletons_.reserve(entries_.size());
    try {
        for (const auto& entry : entries_) {
            auto singleton = entry.instance();
            if (!singleton) throw_invalid_pointer();
            singletons_.push_back(std::move(singleton));
        }
    } catch (...) {
        // The destructor does not run when the constructor throws, so the same two steps are
        // repeated here.
        release();
        checker_.reset();
        throw;
    }
}

Singleton_holder::~Singleton_holder() {
    release();
    checker_.reset();
}

// Pops one by one because a vector's own destruction promises no element order.
void Singleton_holder::release() noexcept {
    while (!singletons_.empty()) singletons_.pop_back();
}

Singleton_holder::Checker::~Checker() {
    for (const auto& entry : entries_) {
        try {
            long count = 0;
            {
                auto living = entry.peek();
                if (living) count = living.use_count();
            }
            if (count > 0) {
                std::cout << "Error: " << entry.name << " use count is not zero but " << count << "." << std::endl;
            }
        } catch (...) {
            // The report only prints; it never ends the program.
        }
    }
}

} // namespace tavin
