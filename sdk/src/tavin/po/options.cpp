/*
 * Keeps the registry and the values as function-local statics, so static initialisers in other
 * files can use them in whatever order they run.
 */
#include "tavin/po/options.h"

namespace tavin::po {

namespace bpo = boost::program_options;

bpo::options_description& options() {
    static bpo::options_description registry("", 80, 40);
    return registry;
}

bpo::variables_map& variables() {
    static bpo::variables_map values;
    return values;
}

bpo::options_description make_options_description(const std::string& caption) {
    return bpo::options_description(caption, 80, 40);
}

} // namespace tavin::po
