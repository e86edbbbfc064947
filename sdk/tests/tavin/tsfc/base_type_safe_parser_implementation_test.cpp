/*
 * Checks the parser that reduces a container message to a description tree and lists the stream
 * indices of its parts. Cases are written in protobuf text form, encoded to binary by an external
 * protoc and parsed back here, so extensions can be given by name and required fields may be
 * missing. The result is flattened to path and value pairs and compared in full. Running it needs
 * protoc at its fixed path and the proto files below the source directory.
 */
#include "tavin/tsfc/fac/pimpl/base_type_safe_parser_implementation.h"

#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "support/shell.h"
#include "support/temp_dir.h"
#include "support/tree_leaves.h"
#include "tavin/pb/container/v1/BaseType.pb.h"

namespace tavin::tsfc::fac::pimpl {
namespace {

using test::Leaves;
using test::leaves_of;
using Base_type = pb::container::v1::BaseType;

// The message written in protobuf text form, encoded by Debian's protoc.
Base_type_safe encoded(const std::string& text) {
    // The directory object must stay alive until the encoded file has been read at the end of the
    // function.
    test::Temp_dir dir;
    // The source id is added for each case, so the texts leave it out. The temporary stream closes
    // here, before protoc reads the file.
    std::ofstream(dir / "message.txt") << "SourceId: \"source\"\n" << text;
    const std::string proto_root = std::string(TAVIN_SOURCE_DIR) + "/proto";
    // The order of the redirections matters. 2>&1 first sends errors to the captured output, then
    // > moves only the binary message into the file; the other way round, errors would end up in
    // the file. The extra proto files are listed because protoc can resolve a bracketed extension
    // name only from files it has loaded.
    const auto result = test::shell(
        "/usr/bin/protoc -I " + test::shell_quote(proto_root) +
        " --encode=tavin.pb.container.v1.BaseType tavin/pb/container/v1/BaseType.proto"
        " tavin/pb/container/v1/coordinates/Geographic.proto tavin/pb/container/v1/data/VideoCodecProperties.proto"
        " tavin/pb/container/v1/data/RozaridCodecProperties.proto < " +
        test::shell_quote((dir / "message.txt").string()) + " 2>&1 > " + test::shell_quote((dir / "message.bin").string()));
    // On failure the text and protoc's error output are printed, which point to the faulty case.
    EXPECT_EQ(result.exit_code, 0) << text << result.out;
    std::ifstream in(dir / "message.bin", std::ios::binary);
    auto message = std::make_shared<Base_type>();
    // Partial: some cases leave required fields out on purpose.
    EXPECT_TRUE(message->ParsePartialFromIstream(&in));
    return std::make_shared<Base_type_holder>(message);
}

// The extensions are nested: the video properties sit inside the media properties, which sit
// inside Properties. The three closing braces end exactly these, so the text can be placed inside
// a Codec block.
const char* const h264_properties =
    "Properties { MyType: MEDIA [tavin.pb.container.v1.data.MediaCodecProperties.MediaProperties] {"
    " CodecId: CODEC_ID_H264 [tavin.pb.container.v1.data.VideoCodecProperties.VideoProperties] {"
    " PixelFormat: PIX_FMT_YUV420P Width: 1920 Height: 1080 } } }";

// The two braces after the properties close Codec and Metadata, so extra lands directly inside
// Data. That is how a caller adds another StreamIndices entry.
std::string video_part(const std::string& extra = "") {
    return std::string("Data { Buffer: \"frame\" StreamIndices: \"0\" Metadata { FrameRate: 25"
                       " Codec { MajorType: MEDIA MediaCodec: VIDEO ") +
           h264_properties + " } } " + extra + "}\n";
}

TEST(BaseTypeSafeParser, DescribesTheExampleMessage) {
    const auto message = encoded(
        "Coordinates { MyType: Geographic [tavin.pb.container.v1.coordinates.Geographic.coordinate] {"
        " Y: 1 X: 2 Z: 3 Roll: 4 Pitch: 5 Yaw: 6 } }\n" +
        video_part("StreamIndices: \"1\" ") + "Sensors { Units { UnitValue: Degree } }\n");
    // The part has index "0" from the helper and "1" from the extra text, hence two streams. Full
    // position and full rotation each add a group name, rpy and xyz, to one sorted list.
    EXPECT_EQ(leaves_of(Base_type_safe_parser_implementation().parse(message)),
              (Leaves{{"transport", "0"},
                      {"coordinates.geographic", "{rpy,xyz}"},
                      {"data.0.data_index", "0"},
                      {"data.0.number-of-streams", "2"},
                      {"data.0.formats.0.framerate", "25"},
                      {"data.0.formats.0.media", "2"},
                      {"data.0.formats.0.codec", "28"},
                      {"data.0.formats.0.pixel", "0"},
                      {"data.0.formats.0.width", "1920"},
                      {"data.0.formats.0.height", "1080"},
                      {"sensors.0.unit", "2"}}));
}

// Parts lacking a buffer or metadata get no entry, and the remaining ones are numbered without
// gaps. With two such parts before the video part, the entry is data.0 while its data_index is 2,
// the position in the message.
TEST(BaseTypeSafeParser, SkipsWhatItCannotDescribe) {
    // A part that has a buffer and metadata but whose format cannot be described keeps its entry:
    // data_index and number-of-streams are written and only formats is missing. This is what the
    // video without height and the raw Rozarid without its properties expect.
    struct Case {
        const char* name;
        // An empty text still encodes a message with a source id, and the transport leaf is
        // expected even then.
        std::string text;
        // These are all the leaves of the tree. A field that is not set, such as the frame rate of
        // the audio case, must not appear with a default value.
        Leaves leaves;
    } cases[] = {
        {"empty message", "", {{"transport", "0"}}},
        {"parts without buffer or metadata",
         "Data { StreamIndices: \"0\" Metadata { Codec { MajorType: MEDIA } } }\nData { Buffer: \"x\" }\n" +
             video_part(),
         {{"transport", "0"},
          {"data.0.data_index", "2"},
          {"data.0.number-of-streams", "1"},
          {"data.0.formats.0.framerate", "25"},
          {"data.0.formats.0.media", "2"},
          {"data.0.formats.0.codec", "28"},
          {"data.0.formats.0.pixel", "0"},
          {"data.0.formats.0.width", "1920"},
          {"data.0.formats.0.height", "1080"}}},
        {"video without height",
         "Data { Buffer: \"x\" Metadata { Codec { MajorType: MEDIA MediaCodec: VIDEO Properties {"
         " [tavin.pb.container.v1.data.MediaCodecProperties.MediaProperties] { CodecId: CODEC_ID_H264"
         " [tavin.pb.container.v1.data.VideoCodecProperties.VideoProperties] { Width: 640 } } } } } }\n",
         {{"transport", "0"}, {"data.0.data_index", "0"}, {"data.0.number-of-streams", "0"}}},
        {"raw Rozarid without its properties",
         "Data { Buffer: \"x\" Metadata { Codec { MajorType: MEDIA MediaCodec: VIDEO Properties {"
         " [tavin.pb.container.v1.data.MediaCodecProperties.MediaProperties] { CodecId: CODEC_ID_ROZARID_RAW } } } } }\n",
         {{"transport", "0"}, {"data.0.data_index", "0"}, {"data.0.number-of-streams", "0"}}},
        {"raw Rozarid with its properties ignores the video size",
         "Data { Buffer: \"x\" Metadata { FrameRate: 12.5 Codec { MajorType: MEDIA MediaCodec: VIDEO Properties {"
         " [tavin.pb.container.v1.data.RozaridCodecProperties.RozaridProperties] { Stippled: false DataFormat: 1"
         " ImageInfo { } Resolution: 8 Rows: 2 Columns: 2 }"
         " [tavin.pb.container.v1.data.MediaCodecProperties.MediaProperties] { CodecId: CODEC_ID_ROZARID_RAW"
         " [tavin.pb.container.v1.data.VideoCodecProperties.VideoProperties] { Width: 2 Height: 2 } } } } } }\n",
         {{"transport", "0"},
          {"data.0.data_index", "0"},
          {"data.0.number-of-streams", "0"},
          {"data.0.formats.0.framerate", "12.5"},
          {"data.0.formats.0.media", "2"},
          {"data.0.formats.0.codec", "131072"}}},
        {"audio",
         "Data { Buffer: \"x\" Metadata { Codec { MajorType: MEDIA MediaCodec: AUDIO Properties {"
         " [tavin.pb.container.v1.data.MediaCodecProperties.MediaProperties] { CodecId: CODEC_ID_AAC } } } } }\n",
         {{"transport", "0"},
          {"data.0.data_index", "0"},
          {"data.0.number-of-streams", "0"},
          {"data.0.formats.0.media", "3"},
          {"data.0.formats.0.codec", "86018"}}},
        {"geographic groups and units",
         "Coordinates { MyType: Geographic [tavin.pb.container.v1.coordinates.Geographic.coordinate] { NMEA: \"$GP\" } }\n"
         "Coordinates { MyType: Geographic [tavin.pb.container.v1.coordinates.Geographic.coordinate] { Y: 1 X: 2 } }\n"
         "Coordinates { MyType: Geographic [tavin.pb.container.v1.coordinates.Geographic.coordinate] { Y: 1 X: 2 Z: 0 } }\n"
         "Sensors { Name: \"a\" }\nSensors { Units { } }\nSensors { Units { UnitValue: Degree } }\n",
         {{"transport", "0"},
          {"coordinates.geographic", "{nmea,xyz}"},
          {"sensors.0.unit", "1"},
          {"sensors.1.unit", "1"},
          {"sensors.2.unit", "2"}}},
    };
    // In the last case the groups of several Coordinates merge into one list, and a sensor without
    // a unit value counts as unit 1. Sensors keep their position in the message as index, with
    // none skipped.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // For raw Rozarid with its properties, the width and height of 2 given in the video
        // properties must not show up as leaves.
        EXPECT_EQ(leaves_of(Base_type_safe_parser_implementation().parse(encoded(c.text))), c.leaves);
    }
}

TEST(BaseTypeSafeParser, ListsTheStreamIndicesOfEveryPart) {
    // The first part has no indices, and neither part has a buffer or metadata, which parse would
    // require for an entry.
    const auto message = encoded("Data { }\nData { StreamIndices: \"2\" StreamIndices: \"1\" StreamIndices: \"2\" }\n");
    using Sets = std::vector<std::set<std::string>>;
    // Each part yields a set, even an empty one, so positions in the result match positions in the
    // message. The repeated "2" collapses.
    EXPECT_EQ(Base_type_safe_parser_implementation().get_stream_indices(message), (Sets{{}, {"1", "2"}}));
}

} // namespace
} // namespace tavin::tsfc::fac::pimpl
