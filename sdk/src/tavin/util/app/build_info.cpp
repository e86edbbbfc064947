/*
 * Turns the generated build values into strings, a time and a date. Each is computed on first use
 * and kept in a function-local static, whose initialisation is thread-safe, so the returned
 * references stay valid and call order does not matter.
 */
#include "tavin/util/app/build_info.h"

#include <boost/date_time/gregorian/gregorian_types.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "tavin/core/exception.h"
#include "tavin/util/app/build_info_values.h"

namespace tavin::util::app {

const std::string& build_branch() {
    static const std::string branch = generated::branch;
    return branch;
}

const std::string& build_revision() {
    static const std::string revision = generated::revision;
    return revision;
}

const std::string& build_short_revision() {
    // A revision shorter than nine characters is kept whole.
    static const std::string short_revision = build_revision().substr(0, 9);
    return short_revision;
}

const boost::posix_time::ptime& build_time() {
    static const boost::posix_time::ptime time =
        boost::posix_time::ptime(boost::gregorian::date(1970, 1, 1)) +
        boost::posix_time::seconds(static_cast<long>(generated::build_seconds));
    return time;
}

// Years count from 2000, so 5 March 2024 becomes 24, 3, 5. An earlier year throws, as the unsigned
// field cannot hold a negative offset.
Build_date make_build_date(const boost::posix_time::ptime& time) {
    const auto date = time.date();
    const int year = date.year();
    if (year < 2000) throw Bad_cast_to();
    return Build_date{cast_to<std::uint32_t>(year - 2000), static_cast<std::uint32_t>(date.month().as_number()),
                      static_cast<std::uint32_t>(date.day().as_number())};
}

const Build_date& build_date() {
    static const Build_date date = make_build_date(build_time());
    return date;
}

} // namespace tavin::util::app
