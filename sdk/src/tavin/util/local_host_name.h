#pragma once
// The operating system's name for this machine, as a discoverable system
// describes itself and a discovery request names its sender.

#include <string>

namespace tavin::util {

// The host name (read into a 1024-byte buffer). A failure that sets errno
// throws boost::system::system_error; one that does not gives "".
// Thread-safe.
std::string local_host_name();

} // namespace tavin::util
