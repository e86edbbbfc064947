/*
 * Lists the loaded objects, then reopens each by name with RTLD_NOLOAD, which loads nothing new,
 * and RTLD_NODELETE, which keeps it mapped after later dlclose calls.
 */
#include "support/keep_libraries_loaded.h"

#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>

namespace tavin::test {

void keep_libraries_loaded() {
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            // The main program is listed with an empty name and is skipped.
            if (info->dlpi_name != nullptr && *info->dlpi_name != '\0')
                static_cast<std::vector<std::string>*>(data)->emplace_back(info->dlpi_name);
            return 0;
        },
        &names);
    // Outside the iteration, which holds the loader's lock.
    for (const auto& name : names) dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

} // namespace tavin::test
