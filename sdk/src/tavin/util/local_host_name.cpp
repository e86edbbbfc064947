/*
 * Asks gethostname for the name and tells a failure that sets an error code from one that does
 * not.
 */
#include "tavin/util/local_host_name.h"

#include <unistd.h>

#include <array>
#include <cerrno>

#include <boost/system/system_error.hpp>

namespace tavin::util {

std::string local_host_name() {
    std::array<char, 1024> buffer{};
    // Cleared first, so that a value left by an earlier call is not reported as this call's error.
    errno = 0;
    if (::gethostname(buffer.data(), buffer.size()) != 0) {
        if (errno != 0)
            throw boost::system::system_error(errno, boost::system::system_category(), "gethostname");
        return {};
    }
    // A cut name need not be terminated.
    buffer.back() = '\0';
    return buffer.data();
}

} // namespace tavin::util
