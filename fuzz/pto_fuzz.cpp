// PanoTools project scripts chosen by the operator into a projection
// setup. Any text either gives a setup whose every view has a camera, or
// exactly one report and no setup.

#include <cstdint>
#include <string>

#include "support/fuzz_check.h"
#include "tavin/prj/model/view.h"
#include "tavin/prj/util/pto/pto_import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    int reports = 0;
    const auto setup = tavin::prj::util::pto::parse(text, [&](const std::string& report) {
        ++reports;
        TAVIN_FUZZ_CHECK(report.find("Parsing failed\nstopped at: ") != std::string::npos, "a report says where");
    });
    TAVIN_FUZZ_CHECK((setup == nullptr) == (reports == 1), "either a setup or one report");
    if (setup) {
        TAVIN_FUZZ_CHECK(setup->scenes.size() == 1, "one scene");
        for (const auto& view : setup->scenes.begin()->views)
            TAVIN_FUZZ_CHECK(view->camera && view->camera->intrinsic && view->camera->photometric, "whole views");
    }
    return 0;
}
