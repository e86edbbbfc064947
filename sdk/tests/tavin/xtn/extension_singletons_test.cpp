/*
 * Checks that constructing an Extension_singletons creates both singletons when neither exists,
 * exposes the same objects that peek() returns, and logs each creation, the logger first. Both
 * peeks must be null at the start, so nothing earlier in the process may still hold either
 * singleton.
 */
#include "tavin/xtn/extension_singletons.h"

#include <gtest/gtest.h>

#include "support/log_capture.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "tavin/log/logger.h"
#include "tavin/log/logger_singleton.h"
#include "tavin/util/app/application_info.h"
#include "tavin/util/app/application_info_singleton.h"

namespace tavin::xtn {
namespace {

const char* const logger_created =
    "tavin::xtn::Extension_singletons: tavin::log::Logger singleton created.";
const char* const info_created =
    "tavin::xtn::Extension_singletons: tavin::util::app::Application_info singleton created.";

TEST(ExtensionSingletons, ReportsEachSingletonItMade) {
    tavin::test::Temp_dir dir;
    tavin::test::Scoped_env appdata("APPDATA", dir.path().c_str());
    ASSERT_EQ(log::Logger_singleton::peek(), nullptr);
    ASSERT_EQ(util::app::Application_info_singleton::peek(), nullptr);
    tavin::test::Log_capture capture;
    {
        const Extension_singletons made;
        EXPECT_EQ(made.logger, log::Logger_singleton::peek());
        EXPECT_EQ(made.application_info, util::app::Application_info_singleton::peek());
        // A second hand-over while the first holds both makes nothing.
        const Extension_singletons again;
        EXPECT_EQ(again.application_info, made.application_info);
    }
    // Read after both objects are gone, so the exact list also shows that the second construction
    // and the two destructions added no text.
    EXPECT_EQ(capture.texts(), (std::vector<std::string>{logger_created, info_created}));
}

} // namespace
} // namespace tavin::xtn
