#include "tavin/xtn/extension_manager.h"

#include <string>
#include <vector>

#include "tavin/core/text.h"
#include "tavin/po/options.h"
#include "tavin/po/path_value.h"

namespace tavin::xtn {
namespace {

namespace bpo = boost::program_options;

bool register_options() {
    auto group = po::make_options_description("Extension framework");
    const Text settings_help = format(Text::format("Print the detected extension settings files (%s)."),
                                      "extension_settings.json");
    group.add_options()
        ("extensions-path", bpo::value<std::vector<boost::filesystem::path>>()->multitoken(),
         "Paths of extension libraries.")
        ("print-extensions", "Print the loaded extensions and their capabilities.")
        ("print-extensions-settings", settings_help.c_str());
    po::options().add(group);
    return true;
}

const bool registered = register_options();

} // namespace

void Extension_manager::load_extensions() {}

void Extension_manager::add_program_options_descriptions(bpo::options_description&) {}

po::Parse_result Extension_manager::process_program_options(const bpo::variables_map& values) {
    po::Parse_result result;
    // With no extension loaded both listings are empty.
    if (values.count("print-extensions")) result = po::Parse_result{true, 0};
    if (values.count("print-extensions-settings")) result = po::Parse_result{true, 0};
    return result;
}

} // namespace tavin::xtn
