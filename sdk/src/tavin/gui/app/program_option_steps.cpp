/*
 * Fills a po::Parse_steps with functions, so the option parser can reach settings, extensions,
 * threads and logging without naming the singletons behind them. Building the steps touches no
 * singleton: each bound step looks its instance up when it runs, through check_pointer. The banner
 * and the key pair are plain functions that return text.
 */
#include "tavin/gui/app/program_option_steps.h"

#include <iostream>
#include <string>

#include <boost/date_time/posix_time/posix_time.hpp>

#include "tavin/core/exception.h"
#include "tavin/core/system_version.h"
#include "tavin/ext/bst/asio/io_service_context.h"
#include "tavin/ext/bst/asio/io_service_context_singleton.h"
#include "tavin/ext/openssl/crypto/rsa_key.h"
#include "tavin/log/logger.h"
#include "tavin/util/app/application_info.h"
#include "tavin/util/app/application_info_singleton.h"
#include "tavin/util/app/build_info.h"
#include "tavin/xtn/extension_manager.h"
#include "tavin/xtn/extension_manager_singleton.h"

namespace tavin::gui::app {
namespace {

std::string version_banner() {
    const auto& date = util::app::build_date();
    const auto& versions = Enum_info<System_version>::instance();
    // The version number is the build date without zero padding: month 3 and day 7 end it in
    // ".3.7", not ".03.07". The arguments fill the placeholders in order, so text and list must
    // change together.
    return format(Text::format("This program is based on the Tavin SDK, %s version %s.%s.%s.\n\nBranch %s, commit %s, %s.\n"),
                  versions.display_name(System_version::System_v2_silver_newt).text, std::to_string(date.year),
                  std::to_string(date.month), std::to_string(date.day), util::app::build_branch(),
                  util::app::build_short_revision(), boost::posix_time::to_iso_extended_string(util::app::build_time()))
        .text;
}

std::string generate_key_pair() {
    const auto [public_key, private_key] = ext::openssl::crypto::generate_rsa_key_pair();
    // Public key first, then a line break, then the private key. The result holds the private key
    // as readable text, so take care where it is written.
    return public_key->text + "\n" + private_key->text;
}

// Fetched anew at each call, so no step keeps a copy that would extend the object's life.
std::shared_ptr<util::app::Application_info> application_info() {
    return check_pointer(util::app::Application_info_singleton::instance());
}

std::shared_ptr<xtn::Extension_manager> extension_manager() {
    return check_pointer(xtn::Extension_manager_singleton::instance());
}

} // namespace

po::Parse_steps program_option_steps() {
    // The lambdas capture nothing, so the returned steps may be copied and outlive this call.
    po::Parse_steps steps;
    steps.settings_path = [] { return application_info()->settings_path(); };
    steps.set_settings_path = [](const boost::filesystem::path& path) { application_info()->set_settings_path(path); };
    steps.version_banner = version_banner;
    steps.generate_key_pair = generate_key_pair;
    steps.load_extensions = [] { extension_manager()->load_extensions(); };
    steps.add_extension_options = [](boost::program_options::options_description& description) {
        extension_manager()->add_program_options_descriptions(description);
    };
    // The manager's result goes back to the parser unchanged.
    steps.process_extension_options = [](const boost::program_options::variables_map& values) {
        return extension_manager()->process_program_options(values);
    };
    steps.set_minimum_threads = [](std::uint32_t n) {
        check_pointer(ext::bst::asio::Io_service_context_singleton::instance())->set_minimum_threads(n);
    };
    // The sink is given std::cout itself; the parser supplies the lowest severity to show.
    steps.install_stdout_sink = [](log::Severity minimum) { log::add_stdout_sink(std::cout, minimum); };
    return steps;
}

} // namespace tavin::gui::app
