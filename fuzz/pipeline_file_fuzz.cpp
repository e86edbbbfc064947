// Pipeline files (".tvp") the operator opens: any content reads as a
// whole pipeline, as nothing, or as a clear error, and never makes the
// reader allocate beyond the file's size.

#include <cstdint>
#include <fstream>

#include "support/fuzz_check.h"
#include "support/quiet_log.h"
#include "support/scratch_dir.h"
#include "tavin/core/exception.h"
#include "tavin/msg/controlmessages/v1/pipeline_file.h"
#include "tavin/pb/controlmessages/v1/Pipeline.pb.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavin;
    static const fuzz::Scratch_dir scratch;
    fuzz::quiet_log();

    const auto path = scratch.path() / "input.tvp";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        TAVIN_FUZZ_CHECK(bool(out.flush()), "the input is on disk");
    }
    try {
        const auto pipeline = msg::controlmessages::v1::read_pipeline_file(path);
        if (pipeline) TAVIN_FUZZ_CHECK(pipeline->IsInitialized(), "a pipeline read is whole");
    } catch (const Exception&) {
    }
    return 0;
}
