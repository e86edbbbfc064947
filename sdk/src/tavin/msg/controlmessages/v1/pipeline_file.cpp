#include "tavin/msg/controlmessages/v1/pipeline_file.h"

#include <string>

#include "tavin/msg/container/v1/length_prefixed_file_reader.h"
#include "tavin/msg/length_prefixed_file_writer.h"
#include "tavin/pb/controlmessages/v1/Pipeline.pb.h"
#include "tavin/util/path_text.h"

namespace tavin::msg::controlmessages::v1 {

void pipeline_file_path(std::filesystem::path& path) {
    if (path.extension() != ".tvp") path.replace_extension(".tvp");
}

std::shared_ptr<pb::controlmessages::v1::Pipeline> read_pipeline_file(std::filesystem::path path) {
    if (path.empty() || util::holds_nul(path)) return nullptr;
    pipeline_file_path(path);
    container::v1::Length_prefixed_file_reader reader;
    if (!reader.open(path)) return nullptr;
    auto pipeline = std::make_shared<pb::controlmessages::v1::Pipeline>();
    // One record; a body cut by the end of the file is read as far as it
    // goes.
    const auto status = reader.read_record(*pipeline, container::v1::Length_prefix::fixed32, true);
    return status == container::v1::Record_status::parsed ? pipeline : nullptr;
}

bool write_pipeline_file(const pb::controlmessages::v1::Pipeline& pipeline, std::filesystem::path path) {
    if (path.empty() || util::holds_nul(path)) return false;
    pipeline_file_path(path);
    // Partial: the writer stores what it is given, complete or not.
    const std::string bytes = pipeline.SerializePartialAsString();
    Length_prefixed_file_writer writer(path);
    const bool written = writer.write(bytes.data(), bytes.size()) != 0;
    const bool closed = writer.close();
    return written && closed;
}

} // namespace tavin::msg::controlmessages::v1
