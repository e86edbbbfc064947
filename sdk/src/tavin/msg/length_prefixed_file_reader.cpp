/*
 * Reads one protobuf message stored behind a 4-byte little-endian length. open has to succeed
 * before read, because both work on the same stream and read returns null while it is closed. read
 * takes the length first and then confines the parser to that many bytes.
 */
#include "tavin/msg/length_prefixed_file_reader.h"

#include <cstdint>
#include <limits>
#include <system_error>

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl.h>

#include "tavin/core/exception.h"
#include "tavin/log/entry.h"
#include "tavin/pb/controlmessages/v1/Pipeline.pb.h"

namespace tavin::msg {

bool Length_prefixed_file_reader::open(const std::filesystem::path& path) {
    // Only regular files: a FIFO would block the open, a directory opens
    // but cannot be read.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return false;
    file_.open(path, std::ios::in | std::ios::binary);
    return file_.is_open();
}

std::shared_ptr<pb::controlmessages::v1::Pipeline> Length_prefixed_file_reader::read() {
    if (!file_.is_open()) return nullptr;
    google::protobuf::io::IstreamInputStream stream(&file_);
    google::protobuf::io::CodedInputStream input(&stream);

    std::uint32_t length = 0;
    if (!input.ReadLittleEndian32(&length)) return nullptr;
    // PushLimit takes an int, so a larger length would not survive the cast below.
    if (length > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) throw Bad_cast_to();

    // With the prefix 05 00 00 00 the parser sees the end of input after 5 bytes, even when the
    // file goes on.
    input.PushLimit(static_cast<int>(length));
    auto pipeline = std::make_shared<pb::controlmessages::v1::Pipeline>();
    if (!pipeline->ParseFromCodedStream(&input)) {
        log::Entry(log::Severity::Error).write(Text::format("Could not parse input."));
        return nullptr;
    }
    return pipeline;
}

} // namespace tavin::msg
