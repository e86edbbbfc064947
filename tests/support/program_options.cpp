/*
 * Replaces the option values that the process shares; they are cleared first because boost's store
 * keeps a value that is already there.
 */
#include "support/program_options.h"

#include <boost/program_options/parsers.hpp>

#include "tavin/po/options.h"

namespace tavin::test {

namespace bpo = boost::program_options;

void parse_program_options(const std::vector<std::string>& arguments) {
    po::variables().clear();
    bpo::store(bpo::command_line_parser(arguments).options(po::options()).run(), po::variables());
    bpo::notify(po::variables());
}

} // namespace tavin::test
