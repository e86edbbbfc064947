#include "tavin/log/forwarding_backend.h"

#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/log/core.hpp>
#include <boost/log/sinks/unlocked_frontend.hpp>
#include <boost/log/sources/logger.hpp>
#include <boost/log/sources/record_ostream.hpp>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "tavin/log/entry.h"

namespace tavin::log {
namespace {

const std::string marker = "forwarding-backend-test ";

struct Seen {
    std::optional<Severity> severity;
    std::uint32_t multiplicity;
    std::string message;
    bool operator==(const Seen&) const = default;
};

// A backend in the process's logging core while it lives; the function
// sees only this suite's records, in the thread that logged them.
class Installed {
public:
    explicit Installed(std::function<void(const Forwarded_record&)> on_record)
        : backend_(boost::make_shared<Forwarding_backend>([this, on_record](const Forwarded_record& record) {
              if (record.message.rfind(marker, 0) != 0) return;
              {
                  std::lock_guard lock(mutex_);
                  seen_.push_back({record.severity, record.multiplicity, std::string(record.message)});
              }
              on_record(record);
          })),
          sink_(boost::make_shared<Sink>(backend_)) {
        boost::log::core::get()->add_sink(sink_);
    }
    ~Installed() { boost::log::core::get()->remove_sink(sink_); }

    const Forwarding_backend& backend() const { return *backend_; }
    std::vector<Seen> seen() {
        std::lock_guard lock(mutex_);
        return seen_;
    }

private:
    using Sink = boost::log::sinks::unlocked_sink<Forwarding_backend>;
    std::mutex mutex_;
    std::vector<Seen> seen_;
    boost::shared_ptr<Forwarding_backend> backend_;
    boost::shared_ptr<Sink> sink_;
};

void write(Severity severity, const std::string& text, std::uint32_t multiplicity = 1) {
    Entry entry(severity);
    entry.multiplicity = multiplicity;
    entry.write(Text(marker + text));
}

// A record straight from the logging library, without our attributes
// (the process logger already refuses to be re-entered, so the backend's
// own guard shows only with such records).
void write_raw(const std::string& text) {
    boost::log::sources::logger source;
    BOOST_LOG(source) << marker << text;
}

TEST(ForwardingBackend, HandsOnTheFieldsOfEachRecord) {
    Installed installed([](const Forwarded_record&) {});
    write(Severity::Warning, "folded", 7);
    write(Severity::Debug, "single");
    write_raw("raw");
    EXPECT_EQ(installed.seen(), (std::vector<Seen>{{Severity::Warning, 7, marker + "folded"},
                                                   {Severity::Debug, 1, marker + "single"},
                                                   {std::nullopt, 1, marker + "raw"}}));
    EXPECT_EQ(installed.backend().failures(), 0u);
    EXPECT_EQ(installed.backend().dropped(), 0u);
}

// A function that logs does not see its own record, and one that throws
// does not reach the code that logged.
TEST(ForwardingBackend, DropsRecordsOfItsOwnFunctionAndCountsItsExceptions) {
    Installed logging([](const Forwarded_record& record) {
        if (record.message.find("outer") != std::string_view::npos) write_raw("inner");
    });
    write(Severity::Info, "outer");
    ASSERT_EQ(logging.seen().size(), 1u);
    EXPECT_EQ(logging.seen()[0].message, marker + "outer");
    EXPECT_EQ(logging.backend().dropped(), 1u);

    Installed throwing([](const Forwarded_record&) { throw std::runtime_error("handler"); });
    EXPECT_NO_THROW(write(Severity::Info, "thrown"));
    EXPECT_EQ(throwing.backend().failures(), 1u);
}

} // namespace
} // namespace tavin::log
