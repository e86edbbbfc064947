#pragma once
// tavin::log::Entry: what a call site prepares before it logs: whether the
// line is enabled, its severity and how many occurrences it stands for.
//
//   log::Entry entry(log::Severity::Warning);
//   limiter.apply(entry);                 // optional: fold repeats
//   entry.write(prefix_message(name, text));

#include <cstdint>
#include <exception>

#include "tavin/core/text.h"
#include "tavin/log/severity.h"

namespace tavin::log {

struct Entry {
    bool enabled = true;
    Severity severity = Severity::Info;
    std::uint32_t multiplicity = 1;

    Entry() = default;
    explicit Entry(Severity severity_) : severity(severity_) {}

    // Writes the text through the process logger, unless disabled (then the
    // logger is not even created).
    void write(const Text& text) const;
};

// Writes "Exception: " and the exception's what() text.
void write_exception(const Entry& entry, const std::exception& exception);

} // namespace tavin::log
