/*
 * Connects the extensions' transformer kinds with the choice among them. A call takes the kinds
 * from the extension manager, lets build_transformer_group pick, and wraps the resulting group as
 * a combined transformer. The parser and the group are made anew for each call, so a retry after a
 * null result starts from scratch.
 */
#include "tavin/tsfc/fac/combined_transformer_factory_implementation.h"

#include <string>

#include <boost/property_tree/ptree.hpp>

#include "tavin/log/entry.h"
#include "tavin/tsf/source.h"
#include "tavin/tsfc/fac/build_transformer_group.h"
#include "tavin/tsfc/fac/pimpl/base_type_safe_parser_implementation.h"
#include "tavin/tsfc/fac/pimpl/combined_transformer_implementation.h"
#include "tavin/xtn/extension_manager.h"
#include "tavin/xtn/extension_manager_singleton.h"
#include "tavin/xtn/transformer_factory_registry.h"

namespace tavin::tsfc::fac {

std::shared_ptr<Combined_transformer> Combined_transformer_factory_implementation::create(
    const boost::property_tree::ptree& settings, const std::string& owner_name, const Base_type_safe& message,
    const std::shared_ptr<tsf::Source>& source) {
    // A null source throws here, before anything else is asked.
    if (tsf::get_transports(check_pointer(source)->get_configuration()).empty()) return nullptr;

    // Held for the call, so the kinds' code stays loaded while they run.
    const auto manager = check_pointer(xtn::Extension_manager_singleton::instance());
    const auto& entries = manager->get_transformer_factory_registry().get_entries();

    auto group = build_transformer_group(std::make_shared<pimpl::Base_type_safe_parser_implementation>(), settings,
                                         entries, message, source);
    if (!group) return nullptr;

    // The names are joined before the group is moved into the combined transformer below, after
    // which `group` is empty. Two transformers "a" and "b" would log as "a, b"; a single one logs
    // without a comma.
    std::string names;
    for (const auto& transformer : *group) {
        if (!names.empty()) names += ", ";
        names += transformer->get_name();
    }
    auto combined = std::make_shared<pimpl::Combined_transformer_implementation>(std::move(group));
    log::Entry(log::Severity::Info)
        .write(format(Text::format("%s: Transformer for source '%s' contains the following transformers: %s"),
                      owner_name, source->get_name(), names));
    return combined;
}

} // namespace tavin::tsfc::fac
