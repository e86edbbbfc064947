#pragma once
// Option values read more strictly than the options library reads them:
//
//   unsigned integers: the library takes "-1" and wraps it to the largest
//   value; here a minus sign is an invalid value, as is a number too large
//   for the type.
//   durations: read with tavin::time::read_time_duration (a sign in front,
//   and a duration beyond the type's range is an invalid value instead of
//   an overflow inside the library).
//
// Both fail while the options are parsed, with the library's
// invalid_option_value ("the argument ('-1') for option '--x' is invalid").
// po::add_option uses them for options of these types.

#include <string>
#include <type_traits>
#include <vector>

#include <boost/any.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/program_options/errors.hpp>
#include <boost/program_options/value_semantic.hpp>

namespace tavin::po {

template <typename T>
concept Unsigned_integer = std::is_integral_v<T> && std::is_unsigned_v<T> && !std::is_same_v<T, bool>;

template <Unsigned_integer T>
class Unsigned_value : public boost::program_options::typed_value<T> {
public:
    Unsigned_value() : boost::program_options::typed_value<T>(nullptr) {}

    void xparse(boost::any& value_store, const std::vector<std::string>& new_tokens) const override {
        for (const auto& token : new_tokens) {
            const auto first = token.find_first_not_of(" \t");
            if (first != std::string::npos && token[first] == '-')
                throw boost::program_options::invalid_option_value(token);
        }
        boost::program_options::typed_value<T>::xparse(value_store, new_tokens);
    }
};

// A new value semantic reading durations as described above.
boost::program_options::typed_value<boost::posix_time::time_duration>* duration_value();

// A new value semantic for options of type T: the strict ones above for
// unsigned integers and durations, the library's own for the rest.
template <typename T>
boost::program_options::typed_value<T>* value() {
    if constexpr (Unsigned_integer<T>)
        return new Unsigned_value<T>();
    else if constexpr (std::is_same_v<T, boost::posix_time::time_duration>)
        return duration_value();
    else
        return boost::program_options::value<T>();
}

} // namespace tavin::po
