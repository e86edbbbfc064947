#pragma once
// Collects the records that the SDK logs while the object lives, for tests
// that check log lines. Records of any thread are collected; the capture is
// removed from the logging core when the object goes out of scope.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tavin/log/severity.h"

namespace tavin::test {

class Log_capture {
public:
    struct Record {
        log::Severity severity;
        std::string text;
        bool operator==(const Record&) const = default;
    };

    Log_capture();
    ~Log_capture();
    Log_capture(const Log_capture&) = delete;
    Log_capture& operator=(const Log_capture&) = delete;

    // The records so far, oldest first.
    std::vector<Record> records() const;
    // The texts of the records so far.
    std::vector<std::string> texts() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Whether the capture holds a record of that severity and text.
bool logged(const Log_capture& capture, log::Severity severity, const std::string& text);

} // namespace tavin::test
