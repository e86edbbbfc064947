/*
 * Runs a Singleton_holder over process_singletons() and looks at the process from both sides of
 * its scope. While the holder lives the singletons exist; once it is gone they are dropped or, if
 * something still owns them, reported on stdout. Stdout is therefore captured before the holder is
 * built and read after its block closes. The tests look with peek(), which expects null once
 * nothing is held, and take shared ownership with instance().
 */
#include "tavin/gui/app/process_singletons.h"

#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "tavin/core/cleaner.h"
#include "tavin/core/singleton_holder.h"
#include "tavin/ext/bst/asio/io_service_context.h"
#include "tavin/ext/bst/asio/io_service_context_singleton.h"
#include "tavin/log/logger_singleton.h"
#include "tavin/util/app/application_info_singleton.h"
#include "tavin/util/period_timer.h"
#include "tavin/util/period_timer_singleton.h"
#include "tavin/util/rec/recording_manager_singleton.h"
#include "tavin/xtn/extension_manager_singleton.h"

namespace tavin::gui::app {
namespace {

class ProcessSingletonsTest : public testing::Test {
protected:
    test::Temp_dir dir;
    // Takes its value from dir, so dir must stay declared first: members are built in declaration
    // order and destroyed in reverse.
    test::Scoped_env appdata{"APPDATA", dir.path().c_str()};
};

TEST_F(ProcessSingletonsTest, HoldsAllSevenWhileItLivesAndNothingAfter) {
    testing::internal::CaptureStdout();
    {
        Singleton_holder holder(process_singletons());
        EXPECT_NE(Cleaner::peek(), nullptr);
        EXPECT_NE(tavin::log::Logger_singleton::peek(), nullptr);
        EXPECT_NE(ext::bst::asio::Io_service_context_singleton::peek(), nullptr);
        EXPECT_NE(xtn::Extension_manager_singleton::peek(), nullptr);
        EXPECT_NE(util::Period_timer_singleton::peek(), nullptr);
        EXPECT_NE(util::app::Application_info_singleton::peek(), nullptr);
        EXPECT_NE(util::rec::Recording_manager_singleton::peek(), nullptr);
        // The pool's own accessor hands out the held pool.
        EXPECT_EQ(ext::bst::asio::Io_service_context::instance(), ext::bst::asio::Io_service_context_singleton::peek());
    }
    const auto out = testing::internal::GetCapturedStdout();
    // Finding nothing means no singleton was reported as still in use; the captured text is shown
    // if one was.
    EXPECT_EQ(out.find("use count is not zero"), std::string::npos) << out;
    EXPECT_EQ(Cleaner::peek(), nullptr);
    EXPECT_EQ(ext::bst::asio::Io_service_context_singleton::peek(), nullptr);
    EXPECT_EQ(util::Period_timer_singleton::peek(), nullptr);
    EXPECT_EQ(util::app::Application_info_singleton::peek(), nullptr);
    EXPECT_EQ(util::rec::Recording_manager_singleton::peek(), nullptr);
}

// The report lines of an output that may also hold log lines.
std::string report_lines(const std::string& out) {
    std::istringstream in(out);
    std::string lines;
    // rfind with position 0 can match only at the start, so a log line with "Error: " further in
    // is left out. getline strips the newline, so it is put back.
    for (std::string line; std::getline(in, line);)
        if (line.rfind("Error: ", 0) == 0) lines += line + "\n";
    return lines;
}

TEST_F(ProcessSingletonsTest, ReportsTheSingletonStillHeldAtExit) {
    // Declared outside the block so that this reference outlives the holder and forces the report.
    std::shared_ptr<util::Period_timer> timer;
    testing::internal::CaptureStdout();
    {
        Singleton_holder holder(process_singletons());
        timer = util::Period_timer_singleton::instance();
    }
    // The timer runs on the pool and holds it, so the pool is still in use
    // as well; nothing else is.
    EXPECT_EQ(report_lines(testing::internal::GetCapturedStdout()),
              "Error: tavin::ext::bst::asio::Io_service_context_singleton use count is not zero but 2.\n"
              "Error: tavin::util::Period_timer_singleton use count is not zero but 2.\n");
    // Left alive, and handed out again while its owner holds it.
    EXPECT_EQ(util::Period_timer_singleton::instance(), timer);
}

} // namespace
} // namespace tavin::gui::app
