#pragma once
// Do not include directly; used by the extension registries.
//
// collect_factories: the factories of one kind that the loaded extensions
// offer, in load order. An extension whose capability names include the
// kind's capability is cast to the kind's interface; a failed cast logs
// Error "Unable to get <kind> factory from extension '%s'.", a null factory
// "Unable to get valid <kind> factory from extension '%s'.", and the
// extension contributes nothing of that kind. Exceptions of extension code
// propagate.

#include <memory>
#include <string_view>
#include <vector>

#include <boost/smart_ptr/shared_ptr.hpp>

#include "tavin/core/text.h"
#include "tavin/log/entry.h"
#include "tavin/xtn/detail/keep_loaded.h"
#include "tavin/xtn/extension.h"

namespace tavin::xtn::detail {

template <typename Interface, typename Factory>
std::vector<std::shared_ptr<Factory>> collect_factories(const Extension_list& extensions,
                                                        std::string_view capability, const char* kind,
                                                        std::shared_ptr<Factory> (Interface::*get)()) {
    std::vector<std::shared_ptr<Factory>> factories;
    for (const auto& extension : extensions) {
        if (!extension || !extension->has_capability(capability)) continue;
        const auto with_factory = boost::dynamic_pointer_cast<Interface>(extension);
        if (!with_factory) {
            log::Entry(log::Severity::Error)
                .write(format(Text::format("Unable to get %s factory from extension '%s'."), kind, extension->get_name()));
            continue;
        }
        auto factory = ((*with_factory).*get)();
        if (!factory) {
            log::Entry(log::Severity::Error)
                .write(format(Text::format("Unable to get valid %s factory from extension '%s'."), kind,
                              extension->get_name()));
            continue;
        }
        factories.push_back(keep_loaded(std::move(factory), extension));
    }
    return factories;
}

} // namespace tavin::xtn::detail
