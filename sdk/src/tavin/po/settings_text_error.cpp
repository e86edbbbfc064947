/*
 * Checks settings text by parsing it into a throwaway map and turning an exception into its
 * message.
 */
#include "tavin/po/settings_text_error.h"

#include <sstream>

#include <boost/program_options/parsers.hpp>
#include <boost/program_options/variables_map.hpp>

namespace tavin::po {

std::optional<std::string> settings_text_error(std::string_view text,
                                               const boost::program_options::options_description& registry) {
    namespace bpo = boost::program_options;
    try {
        std::istringstream stream{std::string(text)};
        bpo::variables_map values;
        bpo::store(bpo::parse_config_file(stream, registry, true), values);
        // bpo::notify is not called, so no notifier runs and no variable bound to an option
        // changes.
        return std::nullopt;
    } catch (const std::exception& error) {
        return std::string(error.what());
    }
}

} // namespace tavin::po
