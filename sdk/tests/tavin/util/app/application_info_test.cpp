/*
 * Checks how a program's name, settings file, data directories and instance id are derived from
 * its executable path and the environment. The base directory comes from APPDATA, then
 * XDG_DATA_HOME, then .local/share under HOME, and construction throws when none of them is set.
 * Constructing an Application_info creates directories, so the fixture points APPDATA at a
 * temporary directory. The plain tests override the variables for their own scope instead.
 */
#include "tavin/util/app/application_info.h"

#include <regex>
#include <stdexcept>
#include <string>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "tavin/util/app/application_info_singleton.h"

namespace tavin::util::app {
namespace {

using test::Scoped_env;

class ApplicationInfoTest : public testing::Test {
protected:
    test::Temp_dir dir;
    // Must be declared after dir, whose path it reads while being initialised. It is also
    // destroyed before dir, so the variable's override ends before the directory object does.
    Scoped_env appdata{"APPDATA", dir.path().c_str()};
    boost::filesystem::path root{dir.path().string()};
};

TEST_F(ApplicationInfoTest, PathsLieUnderTheDataDirectory) {
    Application_info info(boost::filesystem::path("/opt/x/app"));
    EXPECT_EQ(info.program_name(), "app");
    EXPECT_EQ(organisation_data_path(), root / "Tavinworks");
    EXPECT_EQ(info.settings_path(), root / "Tavinworks" / "app.ini");
    EXPECT_EQ(info.application_data_path(), root / "Tavinworks" / "app");
    EXPECT_EQ(info.presentation_settings_path(), root / "Tavinworks" / "app" / "presentation.json");
    EXPECT_EQ(info.user_data_path(), root / "Tavinworks" / "app" / "user_data");
    // Construction makes the application and user data directories.
    EXPECT_TRUE(boost::filesystem::is_directory(info.user_data_path()));

    // An explicit settings path is taken as it is, outside the data directory.
    info.set_settings_path("/etc/other.ini");
    EXPECT_EQ(info.settings_path(), boost::filesystem::path("/etc/other.ini"));
}

TEST_F(ApplicationInfoTest, ProgramNameIsTheStemAndTheSettingsFileReplacesItsExtension) {
    Application_info info(boost::filesystem::path("/opt/x/my.tool.exe"));
    // Two extensions are cut in turn: the stem of "my.tool.exe" is "my.tool", and putting ".ini"
    // in place of that name's own extension gives "my.ini".
    EXPECT_EQ(info.program_name(), "my.tool");
    EXPECT_EQ(info.settings_path(), root / "Tavinworks" / "my.ini");
}

TEST_F(ApplicationInfoTest, TheRunningProgramNamesItself) {
    Application_info info;
    // Without a path the name comes from the running executable, so renaming this test binary
    // breaks the test.
    EXPECT_EQ(info.program_name(), "tavin_util_app_tests");
    EXPECT_EQ(info.settings_path(), root / "Tavinworks" / "tavin_util_app_tests.ini");
}

TEST_F(ApplicationInfoTest, InstanceIdsAreDistinctVersion4Uuids) {
    // The fixed 4 is the UUID version, and [89ab] is the digit whose top two bits hold the
    // variant. Only lower-case digits match.
    const std::regex uuid_v4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    Application_info first(boost::filesystem::path("app"));
    Application_info second(boost::filesystem::path("app"));
    EXPECT_TRUE(std::regex_match(first.instance_id(), uuid_v4)) << first.instance_id();
    EXPECT_TRUE(std::regex_match(second.instance_id(), uuid_v4)) << second.instance_id();
    EXPECT_NE(first.instance_id(), second.instance_id());
}

TEST(ApplicationInfo, FallsBackToXdgDataHomeThenHome) {
    Scoped_env appdata("APPDATA", nullptr);
    {
        // The block ends this override before the next one for the same variable begins.
        Scoped_env xdg("XDG_DATA_HOME", "/xdg");
        EXPECT_EQ(organisation_data_path(), boost::filesystem::path("/xdg/Tavinworks"));
    }
    Scoped_env xdg("XDG_DATA_HOME", nullptr);
    Scoped_env home("HOME", "/home/u");
    EXPECT_EQ(organisation_data_path(), boost::filesystem::path("/home/u/.local/share/Tavinworks"));
}

TEST(ApplicationInfo, WithoutAnyDataDirectoryConstructionThrows) {
    Scoped_env appdata("APPDATA", nullptr);
    Scoped_env xdg("XDG_DATA_HOME", nullptr);
    Scoped_env home("HOME", nullptr);
    try {
        Application_info info(boost::filesystem::path("app"));
        FAIL() << "no exception";
    } catch (const std::invalid_argument& e) {
        // The text names only APPDATA, although the two other variables were unset as well.
        EXPECT_STREQ(e.what(), "Environment variable APPDATA not set.");
    }
    // A constructor that throws must leave no half-made instance behind, so peek still gives null
    // afterwards.
    EXPECT_THROW(Application_info_singleton::instance(), std::invalid_argument);
    EXPECT_EQ(Application_info_singleton::peek(), nullptr);
}

TEST_F(ApplicationInfoTest, SingletonKeepsOneInstanceIdWhileHeld) {
    // Holding info matters: each construction makes a new id, so equal ids show that the second
    // call reused the object.
    auto info = Application_info_singleton::instance();
    EXPECT_EQ(Application_info_singleton::instance()->instance_id(), info->instance_id());
    EXPECT_EQ(Application_info_singleton::peek(), info);
}

} // namespace
} // namespace tavin::util::app
