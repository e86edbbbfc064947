/*
 * Parses small JSON documents into property trees, passes them with a settings path to
 * warn_unused_settings and compares the captured standard output. A path present in the tree must
 * be named in a warning, an absent one must print nothing.
 */
#include "tavin/util/settings.h"

#include <sstream>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <gtest/gtest.h>

namespace tavin::util {
namespace {

// What the logger prints (on standard output while no sink is installed).
std::string warnings_for(const std::string& json, const std::string& path) {
    boost::property_tree::ptree tree;
    std::istringstream in(json);
    boost::property_tree::read_json(in, tree);
    testing::internal::CaptureStdout();
    warn_unused_settings(tree, path);
    return testing::internal::GetCapturedStdout();
}

TEST(Settings, WarnsOnlyAboutSettingsThatExistForTheClass) {
    const std::string path = settings_class_key() + ".tavin::lyr::prs::Data_receiver_output_pipe";
    EXPECT_EQ(path, "class.tavin::lyr::prs::Data_receiver_output_pipe");

    const auto warned =
        warnings_for(R"({"class": {"tavin::lyr::prs::Data_receiver_output_pipe": {"rate": "5"}}})", path);
    EXPECT_NE(warned.find("Settings for 'class.tavin::lyr::prs::Data_receiver_output_pipe' available but not used."),
              std::string::npos)
        << warned;

    // Neither tree holds the whole path: the first has no "class" at all, the second has it with
    // another class name below. The output must be empty, not merely free of this warning.
    EXPECT_EQ(warnings_for(R"({"other": 1})", path), "");
    EXPECT_EQ(warnings_for(R"({"class": {"tavin::Other": {}}})", path), "");
}

} // namespace
} // namespace tavin::util
