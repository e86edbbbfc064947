/*
 * Checks how metadata_to_caps turns a protobuf description of a stream into GStreamer caps. Each
 * case fills a Stream with the few fields it cares about, metadata_of() builds the nested message
 * from it, and the resulting caps are compared with caps parsed from text or taken from a libav
 * decoder. Two kinds of negative result are kept apart: a codec without a mapping gives null caps,
 * while a message lacking a required part gives caps that exist but are empty. GStreamer must be
 * initialised before the tests run.
 */
#include "tavin/gui/gst/pb/metadata_conversion.h"

#include <optional>
#include <string>

#include <gmock/gmock.h>
#include <gst/gst.h>

// Cases name only the fields that matter to them.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include "tavin/pb/container/v1/data/MediaCodecProperties.pb.h"
#include "tavin/pb/container/v1/data/Metadata.pb.h"
#include "tavin/pb/container/v1/data/VideoCodecProperties.pb.h"

namespace tavin::gui::gst::pb {
namespace {

namespace data = ::tavin::pb::container::v1::data;
using Id = data::MediaCodecProperties;
using Pix = data::VideoCodecProperties;

// The defaults describe an H.264 stream with no size, rate or extra data, so a case that names no
// codec tests H.264.
struct Stream {
    int codec = Id::CODEC_ID_H264;
    // Decides for both dimensions: height is written to the message only when width is set.
    std::optional<unsigned> width;
    unsigned height = 0;
    std::optional<double> rate;
    std::string extra;
    int tag = 0;
    int pixel_format = Pix::PIX_FMT_NONE;
};

data::Metadata metadata_of(const Stream& stream) {
    data::Metadata metadata;
    data::Codec* codec = metadata.mutable_codec();
    codec->set_majortype(data::Codec::MEDIA);
    codec->set_mediacodec(data::Codec::VIDEO);
    // The codec details sit in nested protobuf extensions: media properties on the codec's
    // properties, and video properties on the media properties. MutableExtension creates each
    // level, so both are present even for audio codecs.
    auto* media = codec->mutable_properties()->MutableExtension(Id::MediaProperties);
    media->set_codecid(static_cast<Id::MediaCodecId>(stream.codec));
    // Left unset when empty, so that "no extra data" means an absent field and not an empty one.
    if (!stream.extra.empty()) media->set_extradata(stream.extra);
    media->set_codectag(stream.tag);
    auto* video = media->MutableExtension(Pix::VideoProperties);
    if (stream.width) {
        video->set_width(*stream.width);
        video->set_height(stream.height);
    }
    video->set_pixelformat(static_cast<Pix::PixelFormatType>(stream.pixel_format));
    if (stream.rate) metadata.set_framerate(*stream.rate);
    return metadata;
}

// FFmpeg's codec tags: the first character in the lowest byte.
constexpr int tag(char a, char b, char c, char d) {
    // For 'a', 'p', 'c', 'h' the bytes 61, 70, 63, 68 give 0x68637061. The shifts are done on
    // unsigned values, so a character moved into the top byte cannot overflow a signed int.
    return static_cast<int>(static_cast<unsigned>(a) | static_cast<unsigned>(b) << 8 |
                            static_cast<unsigned>(c) << 16 | static_cast<unsigned>(d) << 24);
}

std::string text_of(GstCaps* caps) {
    if (caps == nullptr) return "(none)";
    gchar* text = gst_caps_to_string(caps);
    // Copied before g_free, because gst_caps_to_string returns memory the caller has to release.
    std::string result = text;
    g_free(text);
    return result;
}

TEST(MetadataConversion, CapsTable) {
    // The length is given because the data contains a zero byte; built from the literal alone, the
    // string would end after two bytes.
    const std::string extra("\x01\x64\x00\x28\xff\xe1", 6);
    const std::string extra_text = "codec_data=(buffer)01640028ffe1";
    // Rows to know before changing the mapping. Without a width the framerate goes missing as
    // well, even though a rate of 25 is set. A rate of 1000 is kept, but 5000 and an absent rate
    // both become 0/1, and 30000.0 / 1001.0 comes back as the exact fraction 30000/1001. MPEG2,
    // BMP and PCM ignore the size they are given, while MPEG4 puts it into both of its structures.
    struct {
        const char* what;
        // Extra data also selects the format: H.264 is avc with it and byte-stream without. For
        // ProRes the codec tag alone picks the variant. RV40 takes its subformat from the first
        // four extra bytes, highest first: 10 00 30 01 is 0x10003001, or 268447745. A raw pixel
        // format without a mapping still gives caps, with an empty format string, unlike an
        // unmapped codec.
        Stream stream;
        const char* expected;  // nullptr: no caps
    } cases[] = {
        {"H.264 with ExtraData", {.width = 1920, .height = 1080, .rate = 25.0, .extra = extra},
         "video/x-h264, width=(int)1920, height=(int)1080, framerate=(fraction)25/1, alignment=(string)au, "
         "stream-format=(string)avc, codec_data=(buffer)01640028ffe1"},
        {"H.264 without", {.width = 1920, .height = 1080, .rate = 25.0},
         "video/x-h264, width=(int)1920, height=(int)1080, framerate=(fraction)25/1, alignment=(string)au, "
         "stream-format=(string)byte-stream"},
        {"no Width: no size fields", {.rate = 25.0},
         "video/x-h264, alignment=(string)au, stream-format=(string)byte-stream"},
        {"rate 1000", {.width = 640, .height = 480, .rate = 1000.0},
         "video/x-h264, width=(int)640, height=(int)480, framerate=(fraction)1000/1, alignment=(string)au, "
         "stream-format=(string)byte-stream"},
        {"rate 5000", {.width = 640, .height = 480, .rate = 5000.0},
         "video/x-h264, width=(int)640, height=(int)480, framerate=(fraction)0/1, alignment=(string)au, "
         "stream-format=(string)byte-stream"},
        {"rate absent", {.width = 640, .height = 480},
         "video/x-h264, width=(int)640, height=(int)480, framerate=(fraction)0/1, alignment=(string)au, "
         "stream-format=(string)byte-stream"},
        {"rate 29.97", {.width = 640, .height = 480, .rate = 30000.0 / 1001.0},
         "video/x-h264, width=(int)640, height=(int)480, framerate=(fraction)30000/1001, alignment=(string)au, "
         "stream-format=(string)byte-stream"},
        {"HEVC with ExtraData", {.codec = Id::CODEC_ID_HEVC, .extra = extra},
         "video/x-h265, alignment=(string)au, stream-format=(string)hvc1, codec_data=(buffer)01640028ffe1"},
        {"ProRes apch", {.codec = Id::CODEC_ID_PRORES, .tag = tag('a', 'p', 'c', 'h')},
         "video/x-prores, variant=(string)hq"},
        {"ProRes ap4h", {.codec = Id::CODEC_ID_PRORES, .tag = tag('a', 'p', '4', 'h')},
         "video/x-prores, variant=(string)4444"},
        {"ProRes apco", {.codec = Id::CODEC_ID_PRORES, .tag = tag('a', 'p', 'c', 'o')},
         "video/x-prores, variant=(string)proxy"},
        {"ProRes apcs", {.codec = Id::CODEC_ID_PRORES, .tag = tag('a', 'p', 'c', 's')},
         "video/x-prores, variant=(string)lt"},
        {"ProRes ap4x", {.codec = Id::CODEC_ID_PRORES, .tag = tag('a', 'p', '4', 'x')},
         "video/x-prores, variant=(string)4444xq"},
        {"ProRes apcn", {.codec = Id::CODEC_ID_PRORES, .tag = tag('a', 'p', 'c', 'n')},
         "video/x-prores, variant=(string)standard"},
        {"MPEG4: two structures, both sized", {.codec = Id::CODEC_ID_MPEG4, .width = 320, .height = 240, .rate = 30.0},
         "video/mpeg, mpegversion=(int)4, systemstream=(boolean)false, width=(int)320, height=(int)240, "
         "framerate=(fraction)30/1; video/x-divx, divxversion=(int)[ 4, 5 ], width=(int)320, height=(int)240, "
         "framerate=(fraction)30/1"},
        {"MPEG2 is fixed", {.codec = Id::CODEC_ID_MPEG2VIDEO, .width = 320, .height = 240},
         "video/mpeg, mpegversion=(int)[ 1, 2 ], systemstream=(boolean)false"},
        {"MSMPEG4V3", {.codec = Id::CODEC_ID_MSMPEG4V3},
         "video/x-msmpeg, msmpegversion=(int)43; video/x-divx, divxversion=(int)3"},
        {"RV40 subformat", {.codec = Id::CODEC_ID_RV40, .extra = std::string("\x10\x00\x30\x01\x00\x00\x00\x00", 8)},
         "video/x-pn-realvideo, rmversion=(int)4, subformat=(int)268447745, codec_data=(buffer)1000300100000000"},
        {"YUV420P is I420", {.codec = Id::CODEC_ID_RAWVIDEO, .width = 64, .height = 48, .pixel_format = Pix::PIX_FMT_YUV420P},
         "video/x-raw, width=(int)64, height=(int)48, framerate=(fraction)0/1, format=(string)I420"},
        {"YUVJ420P is I420", {.codec = Id::CODEC_ID_RAWVIDEO, .pixel_format = Pix::PIX_FMT_YUVJ420P},
         "video/x-raw, format=(string)I420"},
        {"RGB565LE", {.codec = Id::CODEC_ID_RAWVIDEO, .pixel_format = Pix::PIX_FMT_RGB565LE},
         "video/x-raw, format=(string)RGB16"},
        {"pixel format without a row", {.codec = Id::CODEC_ID_RAWVIDEO, .pixel_format = Pix::PIX_FMT_PAL8},
         "video/x-raw, format=(string)\"\""},
        {"PCM S16LE", {.codec = Id::CODEC_ID_PCM_S16LE, .width = 1},
         "audio/x-raw, format=(string)S16LE, layout=(string)interleaved"},
        {"AAC", {.codec = Id::CODEC_ID_AAC},
         "audio/mpeg, mpegversion=(int){ 2, 4 }, stream-format=(string){ raw, adts, adif }"},
        {"OPUS", {.codec = Id::CODEC_ID_OPUS}, "audio/x-opus, channel-mapping-family=(int)0"},
        {"BMP", {.codec = Id::CODEC_ID_BMP, .width = 8, .height = 8}, "image/bmp"},
        {"MJPEG", {.codec = Id::CODEC_ID_MJPEG}, "image/jpeg, parsed=(boolean)true"},
        {"V210: not mapped", {.codec = Id::CODEC_ID_V210, .width = 8, .height = 8}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Caps_ptr caps = metadata_to_caps(metadata_of(c.stream));
        if (c.expected == nullptr) {
            EXPECT_FALSE(caps) << text_of(caps.get());
            continue;
        }
        ASSERT_TRUE(caps);
        // Parsing the expected text makes the comparison go by fields and values, so the order in
        // which fields are written does not matter.
        const Caps_ptr expected = Caps_ptr::adopt(gst_caps_from_string(c.expected));
        // Catches a row whose text does not parse, which would otherwise look like a conversion
        // error.
        ASSERT_TRUE(expected) << c.expected;
        EXPECT_TRUE(gst_caps_is_equal(caps.get(), expected.get())) << text_of(caps.get());
    }
}

TEST(MetadataConversion, MissingPartsGiveEmptyCaps) {
    struct {
        const char* what;
        // Removes one part from otherwise complete metadata.
        void (*cut)(data::Metadata&);
    } cases[] = {
        {"no media type", [](data::Metadata& m) { m.mutable_codec()->clear_mediacodec(); }},
        {"no properties", [](data::Metadata& m) { m.mutable_codec()->clear_properties(); }},
        {"no media properties",
         [](data::Metadata& m) { m.mutable_codec()->mutable_properties()->ClearExtension(Id::MediaProperties); }},
        {"no video properties",
         [](data::Metadata& m) {
             // Only the innermost level goes; the codec id is still there, so a known codec alone
             // is not enough to get caps.
             m.mutable_codec()->mutable_properties()->MutableExtension(Id::MediaProperties)->ClearExtension(
                 Pix::VideoProperties);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts from an H.264 stream that converts, so the empty result can only come from the
        // cut.
        data::Metadata metadata = metadata_of({.width = 8, .height = 8});
        c.cut(metadata);
        const Caps_ptr caps = metadata_to_caps(metadata);
        // Null must be ruled out first: gst_caps_is_empty needs real caps, and null would mean an
        // unmapped codec instead.
        ASSERT_TRUE(caps);
        EXPECT_TRUE(gst_caps_is_empty(caps.get())) << text_of(caps.get());
    }
}

// The mapping agrees with the libav plug-in's own decoders: for each codec
// both know, our caps without a size are the sink caps of its decoder,
// apart from the rows the metadata decides.
TEST(MetadataConversion, AgreesWithTheLibavDecoders) {
    // Codecs whose caps depend on extra data, tag or pixel format in the table above, such as
    // H.264, ProRes and raw video, are not listed, since a decoder's fixed template could not
    // equal them.
    struct {
        int codec;
        const char* decoder;
    } cases[] = {
        {Id::CODEC_ID_MPEG4, "avdec_mpeg4"},       {Id::CODEC_ID_MPEG2VIDEO, "avdec_mpeg2video"},
        {Id::CODEC_ID_VC1, "avdec_vc1"},           {Id::CODEC_ID_WMV3, "avdec_wmv3"},
        {Id::CODEC_ID_MSMPEG4V3, "avdec_msmpeg4"}, {Id::CODEC_ID_VP8, "avdec_vp8"},
        {Id::CODEC_ID_MJPEG, "avdec_mjpeg"},       {Id::CODEC_ID_GIF, "avdec_gif"},
        {Id::CODEC_ID_QTRLE, "avdec_qtrle"},       {Id::CODEC_ID_DVVIDEO, "avdec_dvvideo"},
        {Id::CODEC_ID_H263, "avdec_h263"},         {Id::CODEC_ID_WMV2, "avdec_wmv2"},
        {Id::CODEC_ID_AAC_LATM, "avdec_aac_latm"}, {Id::CODEC_ID_MP3, "avdec_mp3"},
        {Id::CODEC_ID_AC3, "avdec_ac3"},           {Id::CODEC_ID_FLAC, "avdec_flac"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.decoder);
        GstElementFactory* factory = gst_element_factory_find(c.decoder);
        if (factory == nullptr) {
            // A missing decoder fails the test but not the loop, so the remaining rows are still
            // compared.
            ADD_FAILURE() << "no " << c.decoder;
            continue;
        }
        GstCaps* expected = nullptr;
        for (const GList* t = gst_element_factory_get_static_pad_templates(factory); t != nullptr; t = t->next) {
            auto* templ = static_cast<GstStaticPadTemplate*>(t->data);
            // Returns a reference of its own, which is why the factory can be released before the
            // comparison and the caps are unreferenced after it.
            if (templ->direction == GST_PAD_SINK) expected = gst_static_pad_template_get_caps(templ);
        }
        gst_object_unref(factory);
        ASSERT_NE(expected, nullptr);
        // No width is set, so no size or framerate fields are added that the decoder's template
        // would lack.
        const Caps_ptr caps = metadata_to_caps(metadata_of({.codec = c.codec}));
        ASSERT_TRUE(caps);
        // Demands equality, not mere compatibility: caps that are narrower or wider than the
        // decoder's fail too.
        EXPECT_TRUE(gst_caps_is_equal(caps.get(), expected)) << text_of(caps.get()) << " vs " << text_of(expected);
        gst_caps_unref(expected);
    }
}

} // namespace
} // namespace tavin::gui::gst::pb
