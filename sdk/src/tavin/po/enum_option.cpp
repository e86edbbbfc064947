/*
 * Fixes the enumeration option templates to Enable_option, so on/off options get their help text
 * and default handling from there.
 */
#include "tavin/po/enum_option.h"

namespace tavin::po {

Text enable_option_description(const Text& description) { return enum_option_description<Enable_option>(description); }

void add_enable_option(boost::program_options::options_description& group, const std::string& name,
                       Enable_option default_value, const Text& description) {
    add_enum_option(group, name, default_value, description);
}

} // namespace tavin::po
