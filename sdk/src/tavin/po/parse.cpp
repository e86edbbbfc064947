#include "tavin/po/parse.h"

#include <iostream>
#include <memory>

#include "tavin/ext/bst/asio/io_service_context.h"
#include "tavin/ext/bst/asio/io_service_context_singleton.h"
#include "tavin/log/logger.h"
#include "tavin/po/detail/parse_steps.h"
#include "tavin/xtn/extension_manager.h"
#include "tavin/xtn/extension_manager_singleton.h"

namespace tavin::po {

Parse_result parse(int argc, const char* const argv[], const Text& organisation, const Text& title) {
    std::shared_ptr<xtn::Extension_manager> extensions;
    detail::Parse_steps steps;
    steps.load_extensions = [&] {
        extensions = xtn::Extension_manager_singleton::instance();
        extensions->load_extensions();
    };
    steps.add_extension_options = [&](boost::program_options::options_description& description) {
        extensions->add_program_options_descriptions(description);
    };
    steps.process_extension_options = [&](const boost::program_options::variables_map& values) {
        return extensions->process_program_options(values);
    };
    steps.set_minimum_threads = [](std::uint32_t n) {
        ext::bst::asio::Io_service_context_singleton::instance()->set_minimum_threads(n);
    };
    steps.install_stdout_sink = [](log::Severity minimum) { log::add_stdout_sink(std::cout, minimum); };
    return detail::parse(argc, argv, organisation, title, steps);
}

} // namespace tavin::po
