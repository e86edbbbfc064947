/*
 * Declares the video playback options to the program's shared option set and reads their parsed
 * values back with their types. Registration happens during static initialisation, ahead of the
 * command-line parse; the getters look the values up anew at each call and so need the parse to be
 * done.
 */
#include "tavin/gui/media/video_playback_options.h"

#include <cmath>

#include <boost/algorithm/string/join.hpp>
#include <boost/any.hpp>
#include <boost/program_options/variables_map.hpp>
#include <boost/program_options/value_semantic.hpp>

#include "tavin/core/text.h"
#include "tavin/po/options.h"

namespace tavin::gui::media {

namespace {

namespace bpo = boost::program_options;

const char* const priority_option = "video-decoder-priority";
const char* const decoder_options_option = "video-decoder-options";
const char* const buffer_option = "video-buffer-packet-size";
const char* const factor_option = "video-framerate-factor";
const char* const format_option = "video-format";
constexpr double minimum_framerate_factor = 1;

// Used twice at registration: as the default value itself and, joined into text, as what the help
// prints for it.
std::vector<Key_value<>> default_decoder_options() {
    return {{"analyzeduration", "2M"}, {"probesize", "10M"}, {"fflags", "nobuffer"}, {"tune", "zerolatency,fastdecode"}};
}

// T has to be exactly the type given to bpo::value at registration: reading a std::int64_t option
// as int throws. An option that is not found throws the same boost::bad_any_cast, so callers have
// one failure to handle.
template <typename T>
T value_of(const char* name) {
    const auto found = po::variables().find(name);
    if (found == po::variables().end()) throw boost::bad_any_cast();
    return boost::any_cast<T>(found->second.value());
}

// Exists for its initialiser, which adds the options. The option names above are
// constant-initialised, so they are ready by then.
const bool registered = register_video_playback_options();

} // namespace

bool register_video_playback_options() {
    const auto& separator = key_value_separator();
    std::vector<std::string> pairs;
    for (const auto& pair : default_decoder_options()) pairs.push_back(make_key_value_string(pair.key, pair.value));
    const std::string factor_help = format(Text::format("Framerate factor. Should be at least %s."),
                                           std::to_string(minimum_framerate_factor)).text;

    auto group = po::make_options_description("Video playback [advanced]");
    // default_value prints through operator<<, which a vector lacks, so the decoder options pass
    // their text along. multitoken accepts several pairs after one option name and zero_tokens
    // accepts none. The description is copied on adding, so factor_help may be a local.
    group.add_options()(priority_option,
                        bpo::value<std::string>()->default_value(boost::algorithm::join(
                            std::vector<std::string>{"D3D11", "DXVA", "FFmpeg"}, separator)),
                        "Colon separated names of decoders to try in order when playing video.")(
        decoder_options_option,
        bpo::value<std::vector<Key_value<>>>()->multitoken()->zero_tokens()->default_value(
            default_decoder_options(), boost::algorithm::join(pairs, " ")),
        "Colon separated key and value pairs for additional decoder options.")(
        buffer_option, bpo::value<std::int64_t>()->default_value(-1),
        "Size in packets of the video buffer. A value of -1 means that the buffer size will be determined "
        "automatically.")(factor_option, bpo::value<double>()->default_value(1, "1"), factor_help.c_str())(
        format_option, bpo::value<std::string>()->default_value("none"), "Force pixel format to shader.");
    po::options().add(group);
    return true;
}

QStringList video_decoder_priority() {
    QStringList names;
    // The order is kept, as it is the order of trying: "D3D11:DXVA:FFmpeg" gives D3D11 first.
    for (const auto& name : split_key_value_string(value_of<std::string>(priority_option)))
        names.push_back(QString::fromStdString(name));
    return names;
}

std::vector<Key_value<>> video_decoder_options() { return value_of<std::vector<Key_value<>>>(decoder_options_option); }

std::int64_t video_buffer_packet_size() { return value_of<std::int64_t>(buffer_option); }

double video_framerate_factor() {
    const double factor = value_of<double>(factor_option);
    // NaN compares false with everything, so the `<` test alone would let it through. 0.5 and NaN
    // give 1, while 2.5 stays 2.5.
    return std::isnan(factor) || factor < minimum_framerate_factor ? minimum_framerate_factor : factor;
}

std::string video_format() { return value_of<std::string>(format_option); }

} // namespace tavin::gui::media
