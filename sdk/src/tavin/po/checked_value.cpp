/*
 * Reads a duration option from its single token with the project's own reader, and stores a value
 * only when the whole token was consumed.
 */
#include "tavin/po/checked_value.h"

#include <sstream>

#include <boost/date_time/posix_time/posix_time_io.hpp>

#include "tavin/time/read_time_duration.h"

namespace tavin::po {

namespace {

namespace bpo = boost::program_options;

class Duration_value : public bpo::typed_value<boost::posix_time::time_duration> {
public:
    Duration_value() : bpo::typed_value<boost::posix_time::time_duration>(nullptr) {}

    void xparse(boost::any& value_store, const std::vector<std::string>& new_tokens) const override {
        bpo::validators::check_first_occurrence(value_store);
        const std::string& token = bpo::validators::get_single_string(new_tokens);
        std::istringstream in(token);
        boost::posix_time::time_duration duration;
        time::read_time_duration(in, duration);
        // Blanks may follow the duration, other text may not. The test is on eof() because
        // skipping blanks at the very end can also set failbit on a good token.
        if (in.fail() || !(in >> std::ws).eof()) throw bpo::invalid_option_value(token);
        value_store = duration;
    }
};

} // namespace

bpo::typed_value<boost::posix_time::time_duration>* duration_value() { return new Duration_value(); }

} // namespace tavin::po
