/*
 * Makes test streams with GStreamer and finds out from the ffmpeg command line which frames they
 * decode to. A pipeline leaves one numbered payload file per buffer in a directory; finish joins
 * these into one stream, has a Python script wrap them into messages, parses the messages back and
 * collects ffmpeg's MD5 of each frame. frame_md5 hashes a frame in the same layout, so what
 * Collecting_renderer gathers can be compared with ffmpeg's list directly.
 */
#include "stream_fixture.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/md5.h>
}

#include "support/command.h"
#include "tavin/gui/media/video_frame.h"

namespace tavin::gui::media::test {

namespace fs = std::filesystem;

namespace {

std::string run(const std::string& command) {
    int status = 0;
    auto output = tavin::test::run_command(command, status);
    // The command's output goes into the exception, so a failing tool's own message shows up in
    // the test report.
    if (status != 0) throw std::runtime_error("Command failed: " + command + "\n" + output);
    return output;
}

std::vector<fs::path> payload_files(const fs::path& dir) {
    std::vector<fs::path> files;
    // The prefix keeps out stream.bin and messages.bin, which finish writes to the same directory.
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().starts_with("payload_")) files.push_back(entry.path());
    // directory_iterator has no defined order. The numbers are padded to five digits, so sorting
    // by name gives frame order.
    std::sort(files.begin(), files.end());
    return files;
}

// A file that cannot be opened reads as an empty string, not as an error.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Wraps the payloads, reads the messages back and asks ffmpeg for the MD5s
// of the frames it decodes from the joined payloads.
Stream finish(const fs::path& dir, const std::string& codec, int width, int height, const std::string& schema_format,
              const std::string& ffmpeg_input) {
    const auto files = payload_files(dir);
    if (files.empty()) throw std::runtime_error("GStreamer made no payloads");
    Stream stream;
    stream.bytes = dir / "stream.bin";
    std::string command = tavin::test::python_command("sdk/tests/tavin/gui/media/base_type_messages.py") + " '" +
                          tavin::test::binary_root() + "/gen/python' '" + (dir / "messages.bin").string() + "' " +
                          codec + " " + std::to_string(width) + " " + std::to_string(height) + " " + schema_format;
    {
        // The inner scope closes the file, and so flushes it, before ffmpeg reads it below.
        std::ofstream joined(stream.bytes, std::ios::binary);
        // One loop builds both the script's arguments and the joined file, so messages and stream
        // hold the payloads in the same order.
        for (const auto& file : files) {
            command += " '" + file.string() + "'";
            joined << read_file(file);
        }
    }
    run(command);
    const std::string messages = read_file(dir / "messages.bin");
    // Each record is a four-byte length followed by that many bytes of message. Fewer than four
    // bytes at the end are ignored.
    for (std::size_t at = 0; at + 4 <= messages.size();) {
        std::uint32_t length = 0;
        // Little-endian, so the highest byte is taken first: 2C 01 00 00 gives 1 << 8 | 0x2C =
        // 300, and the next record starts 304 bytes on. The cast keeps bytes from 0x80 up from
        // being sign-extended over the rest.
        for (int i = 3; i >= 0; --i) length = length << 8 | static_cast<unsigned char>(messages[at + i]);
        auto message = std::make_shared<tavin::pb::container::v1::BaseType>();
        if (!message->ParseFromArray(messages.data() + at + 4, static_cast<int>(length)))
            throw std::runtime_error("A message does not parse");
        stream.messages.push_back(std::make_shared<Base_type_message>(std::move(message)));
        at += 4 + length;
    }
    // Passthrough makes ffmpeg write each decoded frame once, without repeating or dropping any to
    // fit a frame rate.
    std::istringstream lines(run("ffmpeg -v error " + ffmpeg_input + " -i '" + stream.bytes.string() +
                                 "' -fps_mode passthrough -f framemd5 -"));
    for (std::string line; std::getline(lines, line);) {
        // framemd5 starts its header lines with '#'. In the others the hash is the last column, so
        // it is whatever follows the last space.
        if (line.empty() || line[0] == '#') continue;
        stream.md5s.push_back(line.substr(line.find_last_of(' ') + 1));
    }
    return stream;
}

} // namespace

Stream make_h264_stream(const fs::path& dir, const std::string& pattern, int width, int height, int frames,
                        const std::string& x264_options) {
    // With alignment=au each buffer is a whole access unit, and multifilesink writes a file per
    // buffer, so a message carries exactly one picture.
    run("gst-launch-1.0 -q videotestsrc pattern=" + pattern + " num-buffers=" + std::to_string(frames) +
        " ! video/x-raw,format=I420,width=" + std::to_string(width) + ",height=" + std::to_string(height) +
        ",framerate=25/1 ! x264enc " + x264_options + " ! video/x-h264,stream-format=byte-stream,alignment=au ! multifilesink location='" +
        (dir / "payload_%05d").string() + "'");
    // The "-" fills the pixel format's place among the script's arguments, so the payload files
    // still start at the same position.
    return finish(dir, "H264", width, height, "-", "-f h264");
}

Stream make_raw_stream(const fs::path& dir, const std::string& gst_format, const std::string& schema_format,
                       const std::string& ffmpeg_format, int width, int height, int frames) {
    // GStreamer pads rows to multiples of four bytes, while ffmpeg reads raw video packed, so the
    // width must leave no padding: 160 gives chroma rows of 80 bytes and BGR rows of 480.
    run("gst-launch-1.0 -q videotestsrc pattern=smpte num-buffers=" + std::to_string(frames) +
        " ! video/x-raw,format=" + gst_format + ",width=" + std::to_string(width) + ",height=" +
        std::to_string(height) + " ! multifilesink location='" + (dir / "payload_%05d").string() + "'");
    // Raw bytes carry no header, so ffmpeg has to be told the pixel format and size.
    return finish(dir, "RAWVIDEO", width, height, schema_format,
                  "-f rawvideo -pix_fmt " + ffmpeg_format + " -s " + std::to_string(width) + "x" + std::to_string(height));
}

std::shared_ptr<Base_type_message> payload_message(const std::string& bytes, const std::string& stream) {
    auto message = std::make_shared<tavin::pb::container::v1::BaseType>();
    message->set_sourceid("test");
    auto* data = message->add_data();
    data->set_buffer(bytes);
    data->add_streamindices(stream);
    return std::make_shared<Base_type_message>(std::move(message));
}

std::string frame_md5(const Video_frame& frame) {
    const AVFrame& f = *frame.handle();
    const auto format = static_cast<AVPixelFormat>(f.format);
    // Alignment 1 leaves out the padding that a frame's rows may have in memory: 320 x 240 in
    // YUV420P takes 76,800 + 2 * 19,200 = 115,200 bytes. With padding the hash would depend on the
    // decoder's buffers.
    const int size = av_image_get_buffer_size(format, f.width, f.height, 1);
    std::vector<std::uint8_t> packed(static_cast<std::size_t>(size));
    av_image_copy_to_buffer(packed.data(), size, f.data, f.linesize, format, f.width, f.height, 1);
    std::uint8_t digest[16];
    av_md5_sum(digest, packed.data(), size);
    static const char hex[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t byte : digest) {
        // High half first and in lower case, as ffmpeg prints it, because the hashes are compared
        // as text: 0x3A becomes "3a".
        text += hex[byte >> 4];
        text += hex[byte & 15];
    }
    return text;
}

void Collecting_renderer::receive(const Video_frame& frame) {
    // Hashed before taking the lock, so a reader does not wait for the hashing.
    auto md5 = frame_md5(frame);
    std::lock_guard lock(mutex_);
    // Both lists grow under one lock, so the same index means the same frame in each.
    md5s_.push_back(std::move(md5));
    received_formats_.push_back(frame.pixel_format());
}

// Returns a copy made under the lock, which the caller can use while more frames arrive.
std::vector<std::string> Collecting_renderer::md5s() const {
    std::lock_guard lock(mutex_);
    return md5s_;
}

std::vector<int> Collecting_renderer::formats() const {
    std::lock_guard lock(mutex_);
    return received_formats_;
}

} // namespace tavin::gui::media::test
