#pragma once
// tavin::lyr::msg::system_v2::File_system_manager_node: "FILE_SYSTEM_SERVICE"
// on the server's system bus. It answers LIST_DIRECTORY_CONTENTS so that a
// client can browse the system's file system, for example to pick a
// recording directory or a file for a component property:
//
//   Shortcut USER_DATA / APPLICATION_DATA   that directory (Path ignored)
//   Path not empty                          the files and directories in it
//   otherwise                               the drives: "/", then the mount
//                                           points of file systems on block
//                                           devices, ascending
//
// A directory's entries come in the file system's order with their bare
// names; links are followed, and what is neither a regular file nor a
// directory (broken link, FIFO, device, socket) is left out. A directory
// that cannot be listed is reported on the standard error stream and in a
// ResponseError, with the entries found before the error. The response's
// Path is the directory listed (empty for the drives). Nothing is changed
// on disk.
//
// Thread-safe: the node keeps no state between requests.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tavin/lyr/msg/sys/node.h"
#include "tavin/lyr/msg/sys/system_bus.h"

namespace tavin::pb::controlmessages::v1 {
class MessageBase;
class ListDirectoryContentsResponseMessage;
} // namespace tavin::pb::controlmessages::v1

namespace tavin::util::app {
class Application_info;
}

namespace tavin::lyr::msg::system_v2 {

class File_system_manager_node : public sys::Node<File_system_manager_node, sys::System_bus> {
public:
    // Shares the application description (the shortcut directories); a
    // null one throws Invalid_pointer.
    explicit File_system_manager_node(std::shared_ptr<const util::app::Application_info> application);
    ~File_system_manager_node();

    // "FILE_SYSTEM_SERVICE".
    static const std::string& service_id();
    // Registers the node for LIST_DIRECTORY_CONTENTS.
    void register_on(std::shared_ptr<sys::System_bus> bus);

    // The system-bus handler: answers a pending request.
    void receive(const sys::Message_ptr& message);

    // Adds the response and its listing to a message holding a request.
    void list_directory_contents(pb::controlmessages::v1::MessageBase& message) const;
    // Appends the directory's files and directories; nothing when the path
    // is no directory. Throws std::filesystem::filesystem_error when the
    // directory cannot be read.
    static void add_directory_entries(pb::controlmessages::v1::ListDirectoryContentsResponseMessage& response,
                                      const std::filesystem::path& directory);
    // Appends one DISK entry per drive of `drives`.
    void add_drives(pb::controlmessages::v1::ListDirectoryContentsResponseMessage& response) const;

    // "/" and the mount points of block-device file systems in the mount
    // table (the format of /proc/self/mounts), ascending, each once.
    static std::vector<std::string> drives(const std::filesystem::path& mount_table);

    // Where the mounted file systems are listed.
    std::filesystem::path mount_table = "/proc/self/mounts";

private:
    std::shared_ptr<const util::app::Application_info> application_;
};

} // namespace tavin::lyr::msg::system_v2
