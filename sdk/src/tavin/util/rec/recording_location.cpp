/*
 * Carries out for one location what its manager asks: sending codes on the bus, gathering rollover
 * answers and making a new directory. A new directory passes the space check, is created, receives
 * the template copies and is only then announced, so receivers of the message find it filled.
 * Standard exceptions from the space check, the creation or the copying are logged and become
 * false, while those from the bus or a query handler reach the caller. No method changes the
 * settings after construction.
 */
#include "tavin/util/rec/recording_location.h"

#include <cmath>
#include <exception>
#include <limits>
#include <system_error>

#include "tavin/core/exception.h"
#include "tavin/log/entry.h"
#include "tavin/util/copy_directory_tree.h"

namespace tavin::util::rec {

namespace {

void log_error(const Text& text) { log::Entry(log::Severity::Error).write(text); }

// Rounds half away from zero into a signed 64-bit value; Bad_cast_to when
// it does not fit.
std::int64_t round_to_int64(double value) {
    const double rounded = std::round(value);
    // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
    // The upper bound is exclusive because 2^63 is a valid double but one more than the largest
    // int64.
    if (!(rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0)) throw Bad_cast_to();
    return static_cast<std::int64_t>(rounded);
}

} // namespace

Recording_location::Recording_location(Settings settings) : settings_(std::move(settings)) {
    check_pointer(settings_.bus);
}

void Recording_location::send(Recording_code code) const {
    settings_.bus->send(std::make_shared<const Recording_message>(code), settings_.sender_id);
}

int Recording_location::query() const {
    const auto message = std::make_shared<const Recording_message>(Recording_code::query);
    settings_.bus->send(message, settings_.sender_id);
    int bits = 0;
    // Each handler is asked even when an earlier one has already set a bit, so the result joins
    // them all: answers 1 and 2 give 3.
    for (const auto& handler : settings_.query_handlers) bits |= handler(message->values);
    return bits;
}

bool Recording_location::has_enough_space() const {
    try {
        const auto space = settings_.space_query ? settings_.space_query(settings_.path)
                                                 : std::filesystem::space(settings_.path);
        // The share above the fill limit is held back from the free bytes. With a capacity of
        // 1000, 300 available and a limit of 0.9, 300 - 100 = 200 remain; a negative result means
        // the limit is already passed.
        const std::int64_t available =
            round_to_int64(static_cast<double>(space.available) -
                           (1.0 - settings_.fill_limit) * static_cast<double>(space.capacity));
        std::int64_t required = 0;
        // An overflowing product is refused, since its wrapped value could look small enough to
        // fit.
        if (__builtin_mul_overflow(settings_.required_size, settings_.required_count, &required) || required < 0)
            throw Bad_cast_to();
        // Strictly less: with 200 bytes remaining, a requirement of 199 passes and one of 200 does
        // not.
        if (required < available) return true;
        log_error(format(Text::format("Not enough disk space for new recording directory: %s bytes required, %s "
                                      "bytes available."),
                         std::to_string(required), std::to_string(available)));
        return false;
    } catch (const std::exception& e) {
        log::write_exception(log::Entry(log::Severity::Error), e);
        return false;
    }
}

bool Recording_location::create_recording_directory(const std::string& name) const {
    if (!has_enough_space()) return false;
    const auto directory = settings_.path / name;
    try {
        // Returns false without an error when the directory exists already, so an older recording
        // is never reused; a missing parent throws instead.
        if (!std::filesystem::create_directory(directory)) {
            log_error(format(Text::format("Could not create the new recording directory '%s'."), directory.string()));
            return false;
        }
        for (const auto& source : settings_.template_directories)
            copy_directory_tree(source.string(), directory.string(), false);
    } catch (const std::exception& e) {
        log_error(format(Text::format("Could not create the new recording directory '%s': %s"), directory.string(),
                         e.what()));
        return false;
    }
    auto message = std::make_shared<Recording_message>(Recording_code::new_directory);
    message->directory = directory;
    settings_.bus->send(std::move(message), settings_.sender_id);
    return true;
}

} // namespace tavin::util::rec
