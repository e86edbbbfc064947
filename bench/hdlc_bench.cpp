// Serial framing throughput: the transcoder encoding a body into one frame,
// and decoding that frame fed in 255-byte chunks as the serial port reads
// it, next to a minimal single-pass RFC 1662 encoder and decoder written
// here, for bodies of 100 B, 64 KiB and 1 MiB, in one run. Prints per case:
//   hdlc encode|decode <body_bytes> <ours_MB_per_s> <baseline_MB_per_s> <ratio>
// (rates count body bytes; ratio > 1: ours is faster), then the time a
// 64 KiB body's frame takes on the wire at 115200 baud, 8N1:
//   hdlc wire_time <body_bytes> <frame_bytes> <seconds>
// Times are the calling thread's CPU time, the best of several batches
// with ours and the baseline taking turns.

#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "tavin/core/signal.h"
#include "tavin/ptc/tvs/hdlc_frame.h"
#include "tavin/ptc/tvs/hdlc_transcoder.h"

namespace {

using tavin::ptc::tvs::Hdlc_transcoder;

constexpr int batches = 5;
constexpr double batch_seconds = 0.15;
constexpr std::size_t chunk = 255;

double cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The baseline: RFC 1662's bytewise FCS and a straightforward coder.
std::uint16_t fcs_table[256];

void make_table() {
    for (unsigned b = 0; b < 256; ++b) {
        unsigned v = b;
        for (int i = 0; i < 8; ++i) v = (v & 1) ? (v >> 1) ^ 0x8408 : v >> 1;
        fcs_table[b] = static_cast<std::uint16_t>(v);
    }
}

void put(std::vector<std::uint8_t>& out, std::uint8_t b) {
    if (b == 0x7E || b == 0x7D) {
        out.push_back(0x7D);
        out.push_back(b ^ 0x20);
    } else {
        out.push_back(b);
    }
}

void baseline_encode(const std::vector<std::uint8_t>& body, std::vector<std::uint8_t>& out) {
    out.clear();
    out.reserve(body.size() * 2 + 10);
    unsigned fcs = 0xFFFF;
    out.push_back(0x7E);
    for (const std::uint8_t b : {std::uint8_t{0}, std::uint8_t{0x10}}) {
        fcs = (fcs >> 8) ^ fcs_table[(fcs ^ b) & 0xFF];
        put(out, b);
    }
    for (const std::uint8_t b : body) {
        fcs = (fcs >> 8) ^ fcs_table[(fcs ^ b) & 0xFF];
        put(out, b);
    }
    fcs = ~fcs & 0xFFFF;
    put(out, static_cast<std::uint8_t>(fcs));
    put(out, static_cast<std::uint8_t>(fcs >> 8));
    out.push_back(0x7E);
}

struct Baseline_decoder {
    std::vector<std::uint8_t> frame;
    bool open = false;
    bool escape = false;
    unsigned fcs = 0xFFFF;
    std::size_t delivered = 0;

    void feed(const std::uint8_t* data, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint8_t b = data[i];
            if (b == 0x7E) {
                if (open && frame.size() >= 4 && fcs == 0xF0B8) delivered += frame.size() - 4;
                open = true;
                escape = false;
                fcs = 0xFFFF;
                frame.clear();
            } else if (open) {
                if (b == 0x7D) {
                    escape = true;
                    continue;
                }
                const std::uint8_t v = escape ? b ^ 0x20 : b;
                escape = false;
                fcs = (fcs >> 8) ^ fcs_table[(fcs ^ v) & 0xFF];
                frame.push_back(v);
            }
        }
    }
};

// Best rate in MB/s of `run` (which handles `bytes` per call).
template <typename Run>
double best_rate(std::size_t bytes, Run run, double& best_seconds_per_call) {
    std::size_t calls = 1;
    double seconds = 0;
    while (true) {
        const double start = cpu_seconds();
        for (std::size_t i = 0; i < calls; ++i) run();
        seconds = cpu_seconds() - start;
        if (seconds >= batch_seconds / 4) break;
        calls *= 2;
    }
    const double per_call = seconds / static_cast<double>(calls);
    best_seconds_per_call = std::min(best_seconds_per_call, per_call);
    return static_cast<double>(bytes) / best_seconds_per_call / 1e6;
}

void report(const char* name, std::size_t bytes, double ours, double baseline) {
    std::printf("hdlc %s %zu %.1f %.1f %.2f\n", name, bytes, ours, baseline, ours / baseline);
}

} // namespace

int main() {
    make_table();
    std::mt19937 random(1662);
    for (const std::size_t size : {std::size_t{100}, std::size_t{64} << 10, std::size_t{1} << 20}) {
        std::vector<std::uint8_t> body(size);
        for (auto& b : body) b = static_cast<std::uint8_t>(random());

        Hdlc_transcoder transcoder;
        std::size_t sink = 0;
        std::vector<std::uint8_t> frame;
        tavin::Scoped_connection keep_encoded = transcoder.encoded_signal().connect(
            [&](const std::uint8_t* data, std::uint32_t n) {
                sink += n;
                if (frame.empty()) frame.assign(data, data + n);
            });
        tavin::Scoped_connection keep_decoded = transcoder.decoded_signal().connect(
            [&](std::uint8_t, const std::uint8_t*, std::uint32_t n) { sink += n; });
        std::vector<std::uint8_t> baseline_frame;
        baseline_encode(body, baseline_frame);
        transcoder.encode(0, body.data(), body.size());
        if (frame != baseline_frame) {
            std::fprintf(stderr, "hdlc_bench: the two encoders disagree\n");
            return 1;
        }

        double ours_encode = 1e9, base_encode = 1e9, ours_decode = 1e9, base_decode = 1e9;
        double ours_rate = 0, base_rate = 0;
        for (int batch = 0; batch < batches; ++batch) {
            ours_rate = best_rate(size, [&] { transcoder.encode(0, body.data(), body.size()); }, ours_encode);
            base_rate = best_rate(size, [&] { baseline_encode(body, baseline_frame); }, base_encode);
        }
        report("encode", size, ours_rate, base_rate);

        Baseline_decoder baseline;
        for (int batch = 0; batch < batches; ++batch) {
            ours_rate = best_rate(size, [&] {
                for (std::size_t at = 0; at < frame.size(); at += chunk)
                    transcoder.decode(frame.data() + at, std::min(chunk, frame.size() - at));
            }, ours_decode);
            base_rate = best_rate(size, [&] {
                for (std::size_t at = 0; at < frame.size(); at += chunk)
                    baseline.feed(frame.data() + at, std::min(chunk, frame.size() - at));
            }, base_decode);
        }
        report("decode", size, ours_rate, base_rate);
        if (sink == 0 || baseline.delivered == 0) return 1;

        if (size == (std::size_t{64} << 10))
            std::printf("hdlc wire_time %zu %zu %.3f\n", size, frame.size(),
                        static_cast<double>(frame.size()) * 10.0 / 115200.0);
    }
    return 0;
}
