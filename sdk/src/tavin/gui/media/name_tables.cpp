/*
 * Builds name tables by walking the enum descriptors that protobuf generates, so a new enumerator
 * in the schema becomes a row without a change here. Each getter hands read_enum a prefix and a
 * renaming rule, and keeps the result in a function-local static.
 */
#include "tavin/gui/media/name_tables.h"

#include <string_view>

#include <google/protobuf/descriptor.h>

#include "tavin/pb/container/v1/data/Codec.pb.h"
#include "tavin/pb/container/v1/data/MediaCodecProperties.pb.h"
#include "tavin/pb/container/v1/data/VideoCodecProperties.pb.h"

namespace tavin::gui::media {

namespace {

namespace data = tavin::pb::container::v1::data;

// The enumerators in schema order, each under its name without the prefix;
// `rename` gives another name or an empty one for an enumerator that is no
// row.
template <typename Rename>
Name_table read_enum(const google::protobuf::EnumDescriptor& descriptor, std::string_view prefix, Rename rename) {
    Name_table table;
    for (int i = 0; i < descriptor.value_count(); ++i) {
        const auto& value = *descriptor.value(i);
        std::string name = value.name();
        // The prefix goes first, so the renaming rules compare against "SMPTE_KLV", not
        // "CODEC_ID_SMPTE_KLV". A name without the prefix stays whole.
        if (name.starts_with(prefix)) name.erase(0, prefix.size());
        name = rename(name);
        // Two enumerators that share a number, or whose names differ only in letter case, make
        // insert throw. The exception leaves the getter, its static stays unbuilt and the next
        // call tries again.
        if (!name.empty()) table.insert(name, value.number());
    }
    return table;
}

} // namespace

const Name_table& get_codec_id_bijection() {
    static const Name_table table =
        read_enum(*data::MediaCodecProperties_MediaCodecId_descriptor(), "CODEC_ID_", [](const std::string& name) {
            if (name == "FIRST_SUBTITLE" || name == "FIRST_UNKNOWN") return std::string();
            if (name == "SMPTE_KLV") return std::string("KLV");
            return name;
        });
    return table;
}

const Name_table& get_pixel_format_bijection() {
    static const Name_table table = read_enum(*data::VideoCodecProperties_PixelFormatType_descriptor(), "PIX_FMT_",
                                              [](const std::string& name) { return name; });
    return table;
}

const Name_table& get_media_type_bijection() {
    static const Name_table table =
        read_enum(*data::Codec_MediaCodecType_descriptor(), "", [](const std::string& name) {
            return name == "UNKNOWN_MEDIACODECTYPE" ? std::string("UNKNOWN") : name;
        });
    return table;
}

} // namespace tavin::gui::media
