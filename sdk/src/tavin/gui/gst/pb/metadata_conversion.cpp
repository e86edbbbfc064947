/*
 * Turns a stream's codec metadata into the GStreamer caps that a matching decoder accepts. The
 * public entry unwraps the nested protobuf messages down to the video properties, then hands them
 * with the codec id to one switch. Codecs whose caps depend on the metadata are built there in
 * code; the others are looked up in a constant table of caps strings. Width, height and frame rate
 * are then merged in where they apply, and the codec's extra data is attached last, whichever way
 * the caps were made. Nothing is kept between calls: the tables are constant and the caps own
 * copies of what they take from the metadata.
 */
#include "tavin/gui/gst/pb/metadata_conversion.h"

#include <cstdint>
#include <string_view>

#include <gst/gst.h>

#include "tavin/pb/container/v1/data/MediaCodecProperties.pb.h"
#include "tavin/pb/container/v1/data/Metadata.pb.h"
#include "tavin/pb/container/v1/data/VideoCodecProperties.pb.h"

namespace tavin::gui::gst::pb {

namespace {

namespace data = ::tavin::pb::container::v1::data;
using Id = data::MediaCodecProperties;
using Pix = data::VideoCodecProperties;

// One line of the raw video table: a pixel format of the metadata and the GStreamer name for it.
// Several pixel formats may share one name, so the table cannot be read backwards to a single
// pixel format.
struct Raw_video_format {
    // The value for the "format" field of video/x-raw caps, spelled as GStreamer spells it. It
    // points to a string literal, so it stays valid for the whole run.
    const char* name;
    int codec_id;
    int pixel_format;
};

// Searched front to back, the first match wins. Planar Y, U, V (YUV420P) is
// I420; YV12 has the chroma planes the other way round.
constexpr Raw_video_format raw_video_formats[] = {
    {"I420", Id::CODEC_ID_RAWVIDEO, Pix::PIX_FMT_YUVJ420P},
    {"I420", Id::CODEC_ID_RAWVIDEO, Pix::PIX_FMT_YUV420P},
    {"YUY2", Id::CODEC_ID_RAWVIDEO, Pix::PIX_FMT_YUYV422},
    {"UYVY", Id::CODEC_ID_RAWVIDEO, Pix::PIX_FMT_UYVY422},
    {"RGBx", Id::CODEC_ID_RAWVIDEO, Pix::PIX_FMT_RGB0},
    {"BGRx", Id::CODEC_ID_RAWVIDEO, Pix::PIX_FMT_BGR0},
    {"xRGB", Id::CODEC_ID_RAWVIDEO, Pix::PIX_FMT_0RGB},
    {"xBGR", Id::CODEC_ID_RAWVIDEO, Pix::PIX_FMT_0BGR},
    {"RGBA", Id::CODEC_ID_RAWVIDEO, Pix::PIX_FMT_RGBA},
    {"BGRA", Id::CODEC_ID_RAWVIDEO, Pix::PIX_FMT_BGRA},
    {"ARGB", Id::CODEC_ID_RAWVIDEO, Pix::PIX_FMT_ARGB},
    {"ABGR", Id::CODEC_ID_RAWVIDEO, Pix::PIX_FMT_ABGR},
    {"RGB", Id::CODEC_ID_RAWVIDEO, Pix::PIX_FMT_RGB24},
    {"BGR", Id::CODEC_ID_RAWVIDEO, Pix::PIX_FMT_BGR24},
    {"Y41B", Id::CODEC_ID_RAWVIDEO, Pix::PIX_FMT_YUV411P},
    {"Y42B", Id::CODEC_ID_RAWVIDEO, Pix::PIX_FMT_YUVJ422P},
    {"NV12", Id::CODEC_ID_RAWVIDEO, Pix::PIX_FMT_NV12},
    {"NV21", Id::CODEC_ID_RAWVIDEO, Pix::PIX_FMT_NV21},
    {"GRAY8", Id::CODEC_ID_RAWVIDEO, Pix::PIX_FMT_GRAY8},
    {"GRAY16_BE", Id::CODEC_ID_RAWVIDEO, Pix::PIX_FMT_GRAY16BE},
    {"GRAY16_LE", Id::CODEC_ID_RAWVIDEO, Pix::PIX_FMT_GRAY16LE},
    {"RGB16", Id::CODEC_ID_RAWVIDEO, Pix::PIX_FMT_RGB565LE},
    {"RGB16", Id::CODEC_ID_RAWVIDEO, Pix::PIX_FMT_RGB565BE},
    {"BGR16", Id::CODEC_ID_RAWVIDEO, Pix::PIX_FMT_BGR565LE},
    {"BGR16", Id::CODEC_ID_RAWVIDEO, Pix::PIX_FMT_BGR565BE},
    {"RGB15", Id::CODEC_ID_RAWVIDEO, Pix::PIX_FMT_RGB555LE},
    {"RGB15", Id::CODEC_ID_RAWVIDEO, Pix::PIX_FMT_RGB555BE},
    {"BGR15", Id::CODEC_ID_RAWVIDEO, Pix::PIX_FMT_BGR555LE},
    {"BGR15", Id::CODEC_ID_RAWVIDEO, Pix::PIX_FMT_BGR555BE},
    {"YUV9", Id::CODEC_ID_RAWVIDEO, Pix::PIX_FMT_YUV410P},
    {"ARGB64", Id::CODEC_ID_RAWVIDEO, Pix::PIX_FMT_RGBA64LE},
    {"ARGB64", Id::CODEC_ID_RAWVIDEO, Pix::PIX_FMT_RGBA64BE},
    {"GBR", Id::CODEC_ID_RAWVIDEO, Pix::PIX_FMT_GBRP},
    {"GBR_10BE", Id::CODEC_ID_RAWVIDEO, Pix::PIX_FMT_GBRP10BE},
    {"GBR_10LE", Id::CODEC_ID_RAWVIDEO, Pix::PIX_FMT_GBRP10LE},
};

// video: the item's size and rate join every structure; fixed: the caps
// as written (the stream headers carry the size); audio: as written.
enum class Kind { video, fixed, audio };

// One line of the codec table. A codec needs a line here when its caps can be written down in
// advance, apart from size and rate; codecs handled by their own case in the switch never reach
// the table.
struct Row {
    int codec_id;
    // Decides whether add_size runs on the parsed caps. Only Kind::video is tested for, so fixed
    // and audio lines are treated alike.
    Kind kind;
    // In the syntax of gst_caps_from_string. Alternatives are separated by a semicolon and become
    // separate structures: the MPEG-4 line gives two, one video/mpeg and one video/x-divx.
    const char* caps;
};

// The decoders' sink caps by codec; the rows that depend on the metadata
// (raw video, H.264, HEVC, RealVideo, ProRes) are made in code.
constexpr Row rows[] = {
    {Id::CODEC_ID_MPEG1VIDEO, Kind::video, "video/mpeg, mpegversion=(int)1, systemstream=(boolean)false"},
    {Id::CODEC_ID_MPEG2VIDEO, Kind::fixed, "video/mpeg, mpegversion=(int)[ 1, 2 ], systemstream=(boolean)false"},
    {Id::CODEC_ID_H261, Kind::video, "video/x-h261"},
    {Id::CODEC_ID_H263, Kind::video, "video/x-h263, variant=(string)itu"},
    {Id::CODEC_ID_MJPEG, Kind::video, "image/jpeg, parsed=(boolean)true"},
    {Id::CODEC_ID_MJPEGB, Kind::video, "video/x-mjpeg-b"},
    {Id::CODEC_ID_LJPEG, Kind::video, "image/jpeg, parsed=(boolean)true"},
    {Id::CODEC_ID_SP5X, Kind::video, "video/sp5x"},
    {Id::CODEC_ID_MPEG4, Kind::video, "video/mpeg, mpegversion=(int)4, systemstream=(boolean)false; video/x-divx, divxversion=(int)[ 4, 5 ]"},
    {Id::CODEC_ID_MSMPEG4V1, Kind::video, "video/x-msmpeg, msmpegversion=(int)41"},
    {Id::CODEC_ID_MSMPEG4V2, Kind::video, "video/x-msmpeg, msmpegversion=(int)42"},
    {Id::CODEC_ID_MSMPEG4V3, Kind::video, "video/x-msmpeg, msmpegversion=(int)43; video/x-divx, divxversion=(int)3"},
    {Id::CODEC_ID_WMV1, Kind::video, "video/x-wmv, wmvversion=(int)1"},
    {Id::CODEC_ID_WMV2, Kind::video, "video/x-wmv, wmvversion=(int)2"},
    {Id::CODEC_ID_H263P, Kind::video, "video/x-h263, variant=(string)itu, h263version=(string)h263p"},
    {Id::CODEC_ID_H263I, Kind::video, "video/x-intel-h263, variant=(string)intel"},
    {Id::CODEC_ID_FLV1, Kind::video, "video/x-flash-video, flvversion=(int)1"},
    {Id::CODEC_ID_SVQ1, Kind::video, "video/x-svq, svqversion=(int)1"},
    {Id::CODEC_ID_SVQ3, Kind::video, "video/x-svq, svqversion=(int)3"},
    {Id::CODEC_ID_DVVIDEO, Kind::video, "video/x-dv, systemstream=(boolean)false"},
    {Id::CODEC_ID_HUFFYUV, Kind::video, "video/x-huffyuv"},
    {Id::CODEC_ID_CYUV, Kind::video, "video/x-compressed-yuv"},
    {Id::CODEC_ID_INDEO3, Kind::video, "video/x-indeo, indeoversion=(int)3"},
    {Id::CODEC_ID_VP3, Kind::video, "video/x-vp3"},
    {Id::CODEC_ID_THEORA, Kind::video, "video/x-theora"},
    {Id::CODEC_ID_ASV1, Kind::video, "video/x-asus, asusversion=(int)1"},
    {Id::CODEC_ID_ASV2, Kind::video, "video/x-asus, asusversion=(int)2"},
    {Id::CODEC_ID_FFV1, Kind::video, "video/x-ffv, ffvversion=(int)1"},
    {Id::CODEC_ID_4XM, Kind::video, "video/x-4xm"},
    {Id::CODEC_ID_VCR1, Kind::video, "video/x-ati-vcr, vcrversion=(int)1"},
    {Id::CODEC_ID_CLJR, Kind::video, "video/x-cirrus-logic-accupak"},
    {Id::CODEC_ID_XAN_WC3, Kind::video, "video/x-xan, wcversion=(int)3"},
    {Id::CODEC_ID_XAN_WC4, Kind::video, "video/x-xan, wcversion=(int)4"},
    {Id::CODEC_ID_RPZA, Kind::video, "video/x-apple-video"},
    {Id::CODEC_ID_CINEPAK, Kind::video, "video/x-cinepak"},
    {Id::CODEC_ID_MSRLE, Kind::video, "video/x-rle, layout=(string)microsoft, depth=(int)[ 1, 64 ]"},
    {Id::CODEC_ID_MSVIDEO1, Kind::video, "video/x-msvideocodec, msvideoversion=(int)1"},
    {Id::CODEC_ID_SMC, Kind::video, "video/x-smc"},
    {Id::CODEC_ID_TRUEMOTION1, Kind::video, "video/x-truemotion, trueversion=(int)1"},
    {Id::CODEC_ID_MSZH, Kind::video, "video/x-mszh"},
    {Id::CODEC_ID_ZLIB, Kind::video, "video/x-zlib"},
    {Id::CODEC_ID_QTRLE, Kind::video, "video/x-rle, layout=(string)quicktime, depth=(int)[ 1, 64 ]"},
    {Id::CODEC_ID_TSCC, Kind::video, "video/x-camtasia, depth=(int)[ 8, 32 ]"},
    {Id::CODEC_ID_ULTI, Kind::video, "video/x-ultimotion"},
    {Id::CODEC_ID_QDRAW, Kind::video, "video/x-qdrw"},
    {Id::CODEC_ID_PNG, Kind::video, "image/png"},
    {Id::CODEC_ID_PPM, Kind::video, "image/ppm"},
    {Id::CODEC_ID_PBM, Kind::video, "image/pbm"},
    {Id::CODEC_ID_PGM, Kind::video, "image/x-portable-graymap"},
    {Id::CODEC_ID_PAM, Kind::video, "image/x-portable-anymap"},
    {Id::CODEC_ID_VC1, Kind::video, "video/x-wmv, wmvversion=(int)3, format=(string){ WVC1, WMVA }"},
    {Id::CODEC_ID_WMV3, Kind::video, "video/x-wmv, wmvversion=(int)3, format=(string)WMV3"},
    {Id::CODEC_ID_LOCO, Kind::video, "video/x-loco"},
    {Id::CODEC_ID_AASC, Kind::video, "video/x-aasc"},
    {Id::CODEC_ID_INDEO2, Kind::video, "video/x-indeo, indeoversion=(int)2"},
    {Id::CODEC_ID_FRAPS, Kind::video, "video/x-fraps"},
    {Id::CODEC_ID_TRUEMOTION2, Kind::video, "video/x-truemotion, trueversion=(int)2"},
    {Id::CODEC_ID_BMP, Kind::fixed, "image/bmp"},
    {Id::CODEC_ID_CSCD, Kind::video, "video/x-camstudio, depth=(int)[ 8, 32 ]"},
    {Id::CODEC_ID_ZMBV, Kind::video, "video/x-zmbv"},
    {Id::CODEC_ID_NUV, Kind::video, "video/x-nuv"},
    {Id::CODEC_ID_KMVC, Kind::video, "video/x-kmvc"},
    {Id::CODEC_ID_FLASHSV, Kind::video, "video/x-flash-screen"},
    {Id::CODEC_ID_CAVS, Kind::video, "video/x-cavs"},
    {Id::CODEC_ID_JPEG2000, Kind::video, "image/x-j2c; image/x-jpc; image/jp2"},
    {Id::CODEC_ID_VMNC, Kind::video, "video/x-vmnc"},
    {Id::CODEC_ID_VP5, Kind::video, "video/x-vp5"},
    {Id::CODEC_ID_VP6, Kind::video, "video/x-vp6"},
    {Id::CODEC_ID_VP6F, Kind::video, "video/x-vp6-flash"},
    {Id::CODEC_ID_TARGA, Kind::video, "image/x-tga"},
    {Id::CODEC_ID_TIFF, Kind::video, "image/tiff"},
    {Id::CODEC_ID_GIF, Kind::video, "image/gst-libav-gif, parsed=(boolean)true"},
    {Id::CODEC_ID_DNXHD, Kind::video, "video/x-dnxhd"},
    {Id::CODEC_ID_SGI, Kind::video, "image/x-sgi"},
    {Id::CODEC_ID_VP6A, Kind::video, "video/x-vp6-alpha"},
    {Id::CODEC_ID_AMV, Kind::video, "video/x-amv"},
    {Id::CODEC_ID_PCX, Kind::video, "image/x-pcx"},
    {Id::CODEC_ID_SUNRAST, Kind::video, "image/x-sun-raster"},
    {Id::CODEC_ID_INDEO4, Kind::video, "video/x-indeo, indeoversion=(int)4"},
    {Id::CODEC_ID_INDEO5, Kind::video, "video/x-indeo, indeoversion=(int)5"},
    {Id::CODEC_ID_MIMIC, Kind::video, "video/x-mimic"},
    {Id::CODEC_ID_FLASHSV2, Kind::video, "video/x-flash-screen2"},
    {Id::CODEC_ID_VP8, Kind::video, "video/x-vp8"},
    {Id::CODEC_ID_LAGARITH, Kind::video, "video/x-lagarith"},
    {Id::CODEC_ID_MSS1, Kind::video, "video/x-wmv, wmvversion=(int)1, format=(string)MSS1"},
    {Id::CODEC_ID_TSCC2, Kind::video, "video/x-tscc, tsccversion=(int)2"},
    {Id::CODEC_ID_MSS2, Kind::video, "video/x-wmv, wmvversion=(int)3, format=(string)MSS2"},
    {Id::CODEC_ID_PCM_S16LE, Kind::audio, "audio/x-raw, format=(string)S16LE, layout=(string)interleaved"},
    {Id::CODEC_ID_PCM_S16BE, Kind::audio, "audio/x-raw, format=(string)S16BE, layout=(string)interleaved"},
    {Id::CODEC_ID_PCM_U16LE, Kind::audio, "audio/x-raw, format=(string)U16LE, layout=(string)interleaved"},
    {Id::CODEC_ID_PCM_U16BE, Kind::audio, "audio/x-raw, format=(string)U16BE, layout=(string)interleaved"},
    {Id::CODEC_ID_PCM_S8, Kind::audio, "audio/x-raw, format=(string)S8, layout=(string)interleaved"},
    {Id::CODEC_ID_PCM_U8, Kind::audio, "audio/x-raw, format=(string)U8, layout=(string)interleaved"},
    {Id::CODEC_ID_PCM_MULAW, Kind::audio, "audio/x-mulaw"},
    {Id::CODEC_ID_PCM_ALAW, Kind::audio, "audio/x-alaw"},
    {Id::CODEC_ID_S302M, Kind::audio, "audio/x-smpte-302m"},
    {Id::CODEC_ID_ADPCM_IMA_QT, Kind::audio, "audio/x-adpcm, layout=(string)quicktime"},
    {Id::CODEC_ID_ADPCM_IMA_WAV, Kind::audio, "audio/x-adpcm, layout=(string)dvi"},
    {Id::CODEC_ID_ADPCM_IMA_DK3, Kind::audio, "audio/x-adpcm, layout=(string)dk3"},
    {Id::CODEC_ID_ADPCM_IMA_DK4, Kind::audio, "audio/x-adpcm, layout=(string)dk4"},
    {Id::CODEC_ID_ADPCM_IMA_WS, Kind::audio, "audio/x-adpcm, layout=(string)westwood"},
    {Id::CODEC_ID_ADPCM_IMA_SMJPEG, Kind::audio, "audio/x-adpcm, layout=(string)smjpeg"},
    {Id::CODEC_ID_ADPCM_MS, Kind::audio, "audio/x-adpcm, layout=(string)microsoft"},
    {Id::CODEC_ID_ADPCM_4XM, Kind::audio, "audio/x-adpcm, layout=(string)4xm"},
    {Id::CODEC_ID_ADPCM_XA, Kind::audio, "audio/x-adpcm, layout=(string)xa"},
    {Id::CODEC_ID_ADPCM_ADX, Kind::audio, "audio/x-adpcm, layout=(string)adx"},
    {Id::CODEC_ID_ADPCM_EA, Kind::audio, "audio/x-adpcm, layout=(string)ea"},
    {Id::CODEC_ID_ADPCM_G726, Kind::audio, "audio/x-adpcm, layout=(string)g726"},
    {Id::CODEC_ID_ADPCM_CT, Kind::audio, "audio/x-adpcm, layout=(string)ct"},
    {Id::CODEC_ID_ADPCM_SWF, Kind::audio, "audio/x-adpcm, layout=(string)swf"},
    {Id::CODEC_ID_ADPCM_YAMAHA, Kind::audio, "audio/x-adpcm, layout=(string)yamaha"},
    {Id::CODEC_ID_ADPCM_SBPRO_4, Kind::audio, "audio/x-adpcm, layout=(string)sbpro4"},
    {Id::CODEC_ID_ADPCM_SBPRO_3, Kind::audio, "audio/x-adpcm, layout=(string)sbpro3"},
    {Id::CODEC_ID_ADPCM_SBPRO_2, Kind::audio, "audio/x-adpcm, layout=(string)sbpro2"},
    {Id::CODEC_ID_ADPCM_THP, Kind::audio, "audio/x-adpcm, layout=(string)thp"},
    {Id::CODEC_ID_ADPCM_IMA_AMV, Kind::audio, "audio/x-adpcm, layout=(string)amv"},
    {Id::CODEC_ID_ADPCM_EA_R1, Kind::audio, "audio/x-adpcm, layout=(string)ea-r1"},
    {Id::CODEC_ID_ADPCM_EA_R3, Kind::audio, "audio/x-adpcm, layout=(string)ea-r3"},
    {Id::CODEC_ID_ADPCM_EA_R2, Kind::audio, "audio/x-adpcm, layout=(string)ea-r3"},
    {Id::CODEC_ID_ADPCM_IMA_EA_SEAD, Kind::audio, "audio/x-adpcm, layout=(string)ea-sead"},
    {Id::CODEC_ID_ADPCM_IMA_EA_EACS, Kind::audio, "audio/x-adpcm, layout=(string)ea-eacs"},
    {Id::CODEC_ID_ADPCM_EA_XAS, Kind::audio, "audio/x-adpcm, layout=(string)ea-xas"},
    {Id::CODEC_ID_ADPCM_EA_MAXIS_XA, Kind::audio, "audio/x-adpcm, layout=(string)ea-maxis-xa"},
    {Id::CODEC_ID_ADPCM_IMA_ISS, Kind::audio, "audio/x-adpcm, layout=(string)iss"},
    {Id::CODEC_ID_ADPCM_G722, Kind::audio, "audio/G722"},
    {Id::CODEC_ID_AMR_NB, Kind::audio, "audio/AMR"},
    {Id::CODEC_ID_AMR_WB, Kind::audio, "audio/AMR-WB"},
    {Id::CODEC_ID_RA_144, Kind::audio, "audio/x-pn-realaudio, raversion=(int)1"},
    {Id::CODEC_ID_RA_288, Kind::audio, "audio/x-pn-realaudio, raversion=(int)2"},
    {Id::CODEC_ID_ROQ_DPCM, Kind::audio, "audio/x-dpcm, layout=(string)roq"},
    {Id::CODEC_ID_INTERPLAY_DPCM, Kind::audio, "audio/x-dpcm, layout=(string)interplay"},
    {Id::CODEC_ID_XAN_DPCM, Kind::audio, "audio/x-dpcm, layout=(string)xan"},
    {Id::CODEC_ID_SOL_DPCM, Kind::audio, "audio/x-dpcm, layout=(string)sol"},
    {Id::CODEC_ID_MP2, Kind::audio, "audio/mpeg, mpegversion=(int)1, layer=(int)2"},
    {Id::CODEC_ID_MP3, Kind::audio, "audio/mpeg, mpegversion=(int)1, layer=(int)[ 1, 3 ]"},
    {Id::CODEC_ID_AAC, Kind::audio, "audio/mpeg, mpegversion=(int){ 2, 4 }, stream-format=(string){ raw, adts, adif }"},
    {Id::CODEC_ID_AC3, Kind::audio, "audio/x-ac3"},
    {Id::CODEC_ID_DTS, Kind::audio, "audio/x-dts"},
    {Id::CODEC_ID_DVAUDIO, Kind::audio, "audio/x-dv"},
    {Id::CODEC_ID_WMAV1, Kind::audio, "audio/x-wma, wmaversion=(int)1, block_align=(int)[ 0, 2147483647 ], bitrate=(int)[ 0, 2147483647 ]"},
    {Id::CODEC_ID_WMAV2, Kind::audio, "audio/x-wma, wmaversion=(int)2, block_align=(int)[ 0, 2147483647 ], bitrate=(int)[ 0, 2147483647 ]"},
    {Id::CODEC_ID_MACE3, Kind::audio, "audio/x-mace, maceversion=(int)3"},
    {Id::CODEC_ID_MACE6, Kind::audio, "audio/x-mace, maceversion=(int)6"},
    {Id::CODEC_ID_FLAC, Kind::audio, "audio/x-flac"},
    {Id::CODEC_ID_SHORTEN, Kind::audio, "audio/x-shorten"},
    {Id::CODEC_ID_ALAC, Kind::audio, "audio/x-alac"},
    {Id::CODEC_ID_GSM, Kind::audio, "audio/x-gsm"},
    {Id::CODEC_ID_QDM2, Kind::audio, "audio/x-qdm2"},
    {Id::CODEC_ID_COOK, Kind::audio, "audio/x-pn-realaudio, raversion=(int)8"},
    {Id::CODEC_ID_TRUESPEECH, Kind::audio, "audio/x-truespeech"},
    {Id::CODEC_ID_TTA, Kind::audio, "audio/x-tta"},
    {Id::CODEC_ID_QCELP, Kind::audio, "audio/qcelp"},
    {Id::CODEC_ID_IMC, Kind::audio, "audio/x-imc"},
    {Id::CODEC_ID_MUSEPACK7, Kind::audio, "audio/x-ffmpeg-parsed-musepack, streamversion=(int)7"},
    {Id::CODEC_ID_MLP, Kind::audio, "audio/x-mlp"},
    {Id::CODEC_ID_GSM_MS, Kind::audio, "audio/ms-gsm"},
    {Id::CODEC_ID_ATRAC3, Kind::audio, "audio/x-vnd.sony.atrac3"},
    {Id::CODEC_ID_APE, Kind::audio, "audio/x-ffmpeg-parsed-ape"},
    {Id::CODEC_ID_NELLYMOSER, Kind::audio, "audio/x-nellymoser"},
    {Id::CODEC_ID_MUSEPACK8, Kind::audio, "audio/x-ffmpeg-parsed-musepack, streamversion=(int)8"},
    {Id::CODEC_ID_WMAVOICE, Kind::audio, "audio/x-wms"},
    {Id::CODEC_ID_WMAPRO, Kind::audio, "audio/x-wma, wmaversion=(int)3"},
    {Id::CODEC_ID_WMALOSSLESS, Kind::audio, "audio/x-wma, wmaversion=(int)4"},
    {Id::CODEC_ID_EAC3, Kind::audio, "audio/x-eac3"},
    {Id::CODEC_ID_SIPR, Kind::audio, "audio/x-sipro"},
    {Id::CODEC_ID_MP1, Kind::audio, "audio/mpeg, mpegversion=(int)1, layer=(int)1"},
    {Id::CODEC_ID_TWINVQ, Kind::audio, "audio/x-twin-vq"},
    {Id::CODEC_ID_TRUEHD, Kind::audio, "audio/x-true-hd"},
    {Id::CODEC_ID_ATRAC1, Kind::audio, "audio/x-vnd.sony.atrac1"},
    {Id::CODEC_ID_AAC_LATM, Kind::audio, "audio/mpeg, mpegversion=(int)4, stream-format=(string)loas"},
    {Id::CODEC_ID_G729, Kind::audio, "audio/G729"},
    {Id::CODEC_ID_OPUS, Kind::audio, "audio/x-opus, channel-mapping-family=(int)0"},
};

// A linear search in table order, so a second line for the same codec id would never be found. The
// pointer leads into the constant table: the caller does not free it, and it stays valid after the
// call.
const Row* find_row(int codec_id) {
    // Bound by reference, because the address of the loop variable is returned; a copy would leave
    // the caller with a dangling pointer.
    for (const Row& row : rows)
        if (row.codec_id == codec_id) return &row;
    // Reached for an id without a table line, which includes the codecs that the switch builds
    // itself.
    return nullptr;
}

// The frame rate as a fraction: absent, or above 1000/1, gives 0/1.
void frame_rate(const data::Metadata& metadata, int& numerator, int& denominator) {
    // Both outputs are set before the first return, so the caller gets a valid fraction on every
    // path. In GStreamer's caps 0/1 stands for a variable or unknown frame rate.
    numerator = 0;
    denominator = 1;
    if (!metadata.has_framerate()) return;
    // Caps hold the rate as a fraction of two ints, while the metadata has a double. 25.0 becomes
    // 25/1 and 12.5 becomes 25/2.
    gst_util_double_to_fraction(metadata.framerate(), &numerator, &denominator);
    // A fraction in caps must not have a zero denominator, and the limit below multiplies by it.
    if (denominator == 0) denominator = 1;
    // Compares numerator and denominator crosswise instead of dividing, so no rounding enters:
    // 1000/1 gives 1000 > 1000 and is kept, while 1000.5 as 2001/2 gives 2001 > 2000 and falls
    // back to 0/1. The product is taken in 64 bits, as 1000 times a large denominator would
    // overflow an int.
    if (numerator < 0 || static_cast<std::int64_t>(numerator) > 1000LL * denominator) {
        numerator = 0;
        denominator = 1;
    }
}

// Adds width, height and frame rate to every structure when the video
// properties have a width.
void add_size(GstCaps* caps, const data::Metadata& metadata, const data::VideoCodecProperties& video) {
    // The width alone decides. Without it the caps stay as they are, with no height and no frame
    // rate either, and so do not restrict those fields.
    if (!video.has_width()) return;
    int numerator = 0;
    int denominator = 1;
    frame_rate(metadata, numerator, denominator);
    // Each structure is an alternative of its own, so the size has to go into all of them; with
    // the two structures of the MPEG-4 line, i runs over 0 and 1. The caps must be writable here,
    // which holds because the callers have just made them and share them with nobody yet.
    for (guint i = 0; i < gst_caps_get_size(caps); ++i) {
        // The argument list is variadic and unchecked: G_TYPE_INT reads exactly one int, hence the
        // casts, and GST_TYPE_FRACTION reads two, numerator then denominator. The closing nullptr
        // ends the list; without it GStreamer would read on past the arguments.
        gst_structure_set(gst_caps_get_structure(caps, i), "width", G_TYPE_INT, static_cast<int>(video.width()),
                          "height", G_TYPE_INT, static_cast<int>(video.height()), "framerate", GST_TYPE_FRACTION,
                          numerator, denominator, nullptr);
    }
}

// The common start of the codecs built in code: caps with a single structure of the given media
// type, plus size and rate when the metadata has a width. The caller adds the fields particular to
// its codec afterwards.
Caps_ptr video_caps_new(const data::Metadata& metadata, const data::VideoCodecProperties& video,
                        const char* media_type) {
    // GStreamer returns new caps with one reference that belongs to the caller; the Caps_ptr takes
    // charge of it.
    Caps_ptr caps = Caps_ptr::adopt(gst_caps_new_empty_simple(media_type));
    add_size(caps.get(), metadata, video);
    return caps;
}

// Maps the codec tag to the "variant" field of video/x-prores caps. ProRes has one codec id for
// all its profiles, so the tag is what tells them apart.
const char* prores_variant(std::int32_t tag) {
    // FFmpeg's codec tags: the first character in the lowest byte.
    constexpr auto fourcc = [](char a, char b, char c, char d) {
        // Each character is widened to unsigned before it is shifted, which keeps the shift by 24
        // out of the sign bit of an int. For 'a', 'p', 'c', 'h' the bytes 0x61, 0x70, 0x63, 0x68
        // give 0x68637061.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b) << 8 |
                                         static_cast<std::uint32_t>(c) << 16 | static_cast<std::uint32_t>(d) << 24);
    };
    if (tag == fourcc('a', 'p', '4', 'h')) return "4444";
    if (tag == fourcc('a', 'p', 'c', 'h')) return "hq";
    if (tag == fourcc('a', 'p', 'c', 'o')) return "proxy";
    if (tag == fourcc('a', 'p', 'c', 's')) return "lt";
    if (tag == fourcc('a', 'p', '4', 'x')) return "4444xq";
    // Any other tag ends here, 'apcn' of the standard profile as well as a tag that is not known,
    // so the variant field always has a value.
    return "standard";
}

} // namespace

// Looks up the GStreamer name by pixel format and codec id together. Each line of the table has
// the raw video id, so another codec id finds nothing. Both parameters are ints and stand in the
// opposite order to the table's columns: swapped arguments would still compile. YUV420P with the
// raw video id misses the first line, matches the second and returns "I420".
std::string raw_video_format(int pixel_format, int codec_id) {
    for (const Raw_video_format& row : raw_video_formats)
        if (row.codec_id == codec_id && row.pixel_format == pixel_format) return row.name;
    // An empty string means that no line matched.
    return {};
}

namespace {

// Builds the caps in two steps: the switch picks media type and codec fields, then the extra data
// is attached for every codec in one place. A new case therefore has to leave the switch with
// break; returning from it would lose codec_data.
Caps_ptr gst_ffmpeg_codecid_to_caps(const data::Metadata& metadata, const data::MediaCodecProperties& media,
                                    const data::VideoCodecProperties& video, int codec_id) {
    const std::string& extra = media.extradata();
    Caps_ptr caps;
    switch (codec_id) {
    case Id::CODEC_ID_RAWVIDEO: {
        caps = video_caps_new(metadata, video, "video/x-raw");
        const std::string format = raw_video_format(video.pixelformat(), Id::CODEC_ID_RAWVIDEO);
        // GStreamer copies the string into the structure, so the local std::string may go at the
        // end of the case.
        gst_caps_set_simple(caps.get(), "format", G_TYPE_STRING, format.c_str(), nullptr);
        break;
    }
    // Extra data tells the two H.264 packings apart. With none, the stream is taken as
    // byte-stream, which carries its parameter sets in band; with some, it is "avc", whose
    // parameter sets travel in codec_data. The test must agree with the one that attaches
    // codec_data below, since "avc" caps without it do not tell a decoder how to read the stream.
    case Id::CODEC_ID_H264:
        caps = video_caps_new(metadata, video, "video/x-h264");
        gst_caps_set_simple(caps.get(), "alignment", G_TYPE_STRING, "au", "stream-format", G_TYPE_STRING,
                            extra.empty() ? "byte-stream" : "avc", nullptr);
        break;
    // The same choice as for H.264, with "hvc1" as the packing whose parameter sets are in
    // codec_data. Alignment "au" says that each buffer holds one whole access unit.
    case Id::CODEC_ID_HEVC:
        caps = video_caps_new(metadata, video, "video/x-h265");
        gst_caps_set_simple(caps.get(), "alignment", G_TYPE_STRING, "au", "stream-format", G_TYPE_STRING,
                            extra.empty() ? "byte-stream" : "hvc1", nullptr);
        break;
    case Id::CODEC_ID_RV10:
    case Id::CODEC_ID_RV20:
    case Id::CODEC_ID_RV30:
    case Id::CODEC_ID_RV40: {
        // The case labels admit just these four ids, so the last branch can only be RV40.
        const int version = codec_id == Id::CODEC_ID_RV10   ? 1
                            : codec_id == Id::CODEC_ID_RV20 ? 2
                            : codec_id == Id::CODEC_ID_RV30 ? 3
                                                            : 4;
        caps = video_caps_new(metadata, video, "video/x-pn-realvideo");
        gst_caps_set_simple(caps.get(), "rmversion", G_TYPE_INT, version, nullptr);
        // The subformat is read only from extra data of at least 8 bytes, although it takes just
        // the first four; shorter data leaves the field out.
        if (extra.size() > 7) {
            const auto* b = reinterpret_cast<const unsigned char*>(extra.data());
            // Big-endian, first byte highest: 0x10 0x20 0x30 0x40 gives 0x10203040. The bytes are
            // read as unsigned char and widened before the shift, so a byte above 0x7F does not
            // spread its sign over the others.
            const std::uint32_t subformat = std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 |
                                            std::uint32_t{b[2]} << 8 | std::uint32_t{b[3]};
            // Caps have the field as a signed int; a value from 0x80000000 up is stored as the
            // negative number with the same bits.
            gst_caps_set_simple(caps.get(), "subformat", G_TYPE_INT, static_cast<int>(subformat), nullptr);
        }
        break;
    }
    case Id::CODEC_ID_PRORES:
        caps = video_caps_new(metadata, video, "video/x-prores");
        gst_caps_set_simple(caps.get(), "variant", G_TYPE_STRING, prores_variant(media.codectag()), nullptr);
        break;
    default: {
        const Row* row = find_row(codec_id);
        // A codec without a table line returns a default Caps_ptr, unlike metadata_to_caps, which
        // answers missing metadata with caps that hold no structure. Callers have to expect both.
        if (row == nullptr) return {};
        caps = Caps_ptr::adopt(gst_caps_from_string(row->caps));
        // Audio lines have no picture size, and the fixed ones leave the size to the stream's own
        // headers.
        if (row->kind == Kind::video) add_size(caps.get(), metadata, video);
        break;
    }
    }
    // Parsing a table string can fail and leave no caps to add to. Empty extra data adds no field
    // at all, rather than an empty buffer.
    if (caps && !extra.empty()) {
        // The bytes are copied, so the caps may outlive the metadata message. The field is set in
        // every structure of the caps.
        GstBuffer* buffer = gst_buffer_new_memdup(extra.data(), extra.size());
        gst_caps_set_simple(caps.get(), "codec_data", GST_TYPE_BUFFER, buffer, nullptr);
        // The caps hold a reference of their own by now; this gives up the one from the creation,
        // and without it the buffer would leak.
        gst_buffer_unref(buffer);
    }
    return caps;
}

} // namespace

// Walks down the message level by level: codec, its properties, the media extension inside these,
// and the video extension inside that. The first level that is absent ends the walk with empty
// caps. The video extension is required whatever the codec id, so it must be present for the audio
// lines of the table too.
Caps_ptr metadata_to_caps(const data::Metadata& metadata) {
    // Taken before has_codec is tested, which protobuf allows: an unset message field reads as its
    // default instance, so the reference is valid either way.
    const data::Codec& codec = metadata.codec();
    // Caps without any structure, as opposed to no caps object: a caller can ask for their size
    // and gets 0.
    const auto empty = [] { return Caps_ptr::adopt(gst_caps_new_empty()); };
    if (!metadata.has_codec() || !codec.has_mediacodec() || !codec.has_properties()) return empty();
    if (!codec.properties().HasExtension(data::MediaCodecProperties::MediaProperties)) return empty();
    // These references point into the caller's message, which therefore has to stay unchanged
    // until the call returns.
    const data::MediaCodecProperties& media =
        codec.properties().GetExtension(data::MediaCodecProperties::MediaProperties);
    if (!media.HasExtension(data::VideoCodecProperties::VideoProperties)) return empty();
    const data::VideoCodecProperties& video = media.GetExtension(data::VideoCodecProperties::VideoProperties);
    return gst_ffmpeg_codecid_to_caps(metadata, media, video, media.codecid());
}

} // namespace tavin::gui::gst::pb
