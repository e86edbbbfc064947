/*
 * Checks the tables that map names to schema numbers and back for codecs, pixel formats and media
 * types, and the entries that pair an FFmpeg value with its schema number. Looking up a name
 * ignores case and throws when it is absent; looking up a number gives an optional. The entries
 * throw as well for values the schema lacks, except for hardware pixel formats, which get -1.
 */
#include "tavin/gui/media/name_tables.h"

#include <stdexcept>

extern "C" {
#include <libavcodec/codec_id.h>
#include <libavutil/pixfmt.h>
}

#include <gtest/gtest.h>

#include "tavin/core/exception.h"
#include "tavin/gui/media/name_entries.h"

namespace tavin::gui::media {
namespace {

TEST(NameTables, HoldTheSchemaEnumeratorsUnderFfmpegNames) {
    // The sizes are exact, so adding or removing a row in a table means changing its count here.
    EXPECT_EQ(get_codec_id_bijection().size(), 354u);
    EXPECT_EQ(get_pixel_format_bijection().size(), 156u);
    EXPECT_EQ(get_media_type_bijection().size(), 7u);

    struct {
        const Name_table& table;
        std::string name;
        int value;
    } rows[] = {
        {get_codec_id_bijection(), "h264", 28},
        {get_codec_id_bijection(), "H264", 28},
        {get_codec_id_bijection(), "hEvC", 1211250229},
        {get_codec_id_bijection(), "KLV", 1263294017},
        {get_codec_id_bijection(), "TTF", 98304},
        {get_codec_id_bijection(), "DVD_SUBTITLE", 94208},
        {get_codec_id_bijection(), "rawvideo", 14},
        {get_codec_id_bijection(), "ROZARID_RAW", 131072},
        {get_pixel_format_bijection(), "none", -1},
        {get_pixel_format_bijection(), "NB", 333},
        {get_pixel_format_bijection(), "yuv420p", 0},
        {get_pixel_format_bijection(), "bgr24", 3},
        {get_media_type_bijection(), "unknown", 1},
        {get_media_type_bijection(), "video", 2},
        {get_media_type_bijection(), "attachment", 6},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.table.value(row.name), row.value);
    }
    EXPECT_EQ(get_codec_id_bijection().name(98304), "TTF");
    EXPECT_EQ(get_codec_id_bijection().name(94208), "DVD_SUBTITLE");
    // The table returns the spelling it stores, although "none" finds the same row;
    // Pixel_format_entry gives the lower-case name for this value.
    EXPECT_EQ(get_pixel_format_bijection().name(-1), "NONE");
    // An unknown number is an ordinary result, unlike an unknown name, which throws.
    EXPECT_EQ(get_codec_id_bijection().name(12345), std::nullopt);
    // None of these is in either table. FFmpeg gives FIRST_SUBTITLE the number of DVD_SUBTITLE and
    // FIRST_UNKNOWN that of TTF, and a table holds one name per number.
    for (const char* absent : {"FIRST_SUBTITLE", "FIRST_UNKNOWN", "SMPTE_KLV", "CODEC_ID_H264", "UNKNOWN_MEDIACODECTYPE"}) {
        SCOPED_TRACE(absent);
        EXPECT_THROW(get_codec_id_bijection().value(absent), std::out_of_range);
        EXPECT_THROW(get_media_type_bijection().value(absent), std::out_of_range);
    }
}

TEST(NameTables, RefuseDuplicatesEitherWay) {
    Name_table table;
    table.insert("H264", 28);
    // The name clashes although case and number differ, because names are compared without case.
    EXPECT_THROW(table.insert("h264", 1), tavin::First_already_present);
    // Here the name is new and the number is taken.
    EXPECT_THROW(table.insert("other", 28), tavin::Second_already_present);
    // A refused insert leaves nothing behind, not even the half that was free.
    EXPECT_EQ(table.size(), 1u);
}

TEST(NameEntries, PairFfmpegValuesWithSchemaValues) {
    const Codec_entry h264(AV_CODEC_ID_H264);
    EXPECT_EQ(h264.name, "h264");
    EXPECT_EQ(h264.codec_id, 28);
    // AV1 came after the schema.
    EXPECT_THROW(Codec_entry{AV_CODEC_ID_AV1}, std::out_of_range);

    struct {
        AVPixelFormat format;
        int id;
    } pixels[] = {
        {AV_PIX_FMT_YUV420P, 0},   {AV_PIX_FMT_BGR24, 3},      {AV_PIX_FMT_NV12, 25},
        {AV_PIX_FMT_DXVA2_VLD, -1}, {AV_PIX_FMT_VAAPI, -1},    {AV_PIX_FMT_CUDA, -1},
        {AV_PIX_FMT_D3D11, -1},     {AV_PIX_FMT_D3D11VA_VLD, -1}, {AV_PIX_FMT_VDPAU, -1},
    };
    // The first three are software formats with schema numbers of their own. The others are
    // hardware surfaces, which share -1 with "none" instead of throwing.
    for (const auto& pixel : pixels) {
        SCOPED_TRACE(pixel.format);
        EXPECT_EQ(Pixel_format_entry(pixel.format).pixel_format_id, pixel.id);
    }
    EXPECT_EQ(Pixel_format_entry(AV_PIX_FMT_NONE).name, "none");
    EXPECT_EQ(Pixel_format_entry(AV_PIX_FMT_NONE).pixel_format_id, -1);
    // A software format newer than the schema.
    EXPECT_THROW(Pixel_format_entry{AV_PIX_FMT_P010LE}, std::out_of_range);

    // The schema numbers lie two above FFmpeg's: video 0 becomes 2, attachment 4 becomes 6,
    // unknown -1 becomes 1.
    EXPECT_EQ(Media_type_entry(AVMEDIA_TYPE_VIDEO).media_type_id, 2);
    EXPECT_EQ(Media_type_entry(AVMEDIA_TYPE_ATTACHMENT).media_type_id, 6);
    EXPECT_EQ(Media_type_entry(AVMEDIA_TYPE_UNKNOWN).name, "unknown");
    EXPECT_EQ(Media_type_entry(AVMEDIA_TYPE_UNKNOWN).media_type_id, 1);
}

} // namespace
} // namespace tavin::gui::media
