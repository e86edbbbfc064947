/*
 * Answers directory-listing requests from the bus by writing the response into the request's own
 * message. receive() filters the message and holds its writer while list_directory_contents()
 * resolves a path, then replies once the writer is released. An empty path leads to the drives
 * from the mount table, any other path to that directory's entries. Standard exceptions during the
 * listing become part of the response, so a reply still goes out.
 */
#include "tavin/lyr/msg/system_v2/file_system_manager_node.h"

#include <mntent.h>
#include <sys/stat.h>

#include <algorithm>
#include <exception>
#include <iostream>

#include "tavin/core/exception.h"
#include "tavin/msg/controlmessages/v1/response.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/controlmessages/v1/FileSystem.pb.h"
#include "tavin/util/app/application_info.h"
#include "tavin/util/path_text.h"

namespace tavin::lyr::msg::system_v2 {

namespace pbc = tavin::pb::controlmessages::v1;
namespace fs = std::filesystem;

namespace {

using Listing = pbc::ListDirectoryContentsResponseMessage;

void add_entry(Listing& response, pbc::FileSystemEntry::FileSystemEntryType type, const std::string& name) {
    auto* entry = response.add_contents();
    entry->set_type(type);
    entry->set_name(name);
}

// stat() follows links, so a device named through a symbolic link counts too. A failed stat()
// counts as no block device.
bool is_block_device(const char* path) {
    struct stat status {};
    return ::stat(path, &status) == 0 && S_ISBLK(status.st_mode);
}

} // namespace

File_system_manager_node::File_system_manager_node(std::shared_ptr<const util::app::Application_info> application)
    : application_(check_pointer(std::move(application))) {}

File_system_manager_node::~File_system_manager_node() { detach(); }

const std::string& File_system_manager_node::service_id() {
    static const std::string id = "FILE_SYSTEM_SERVICE";
    return id;
}

void File_system_manager_node::register_on(std::shared_ptr<sys::System_bus> bus) {
    attach(service_id(), std::move(bus), {pbc::LIST_DIRECTORY_CONTENTS});
}

void File_system_manager_node::receive(const sys::Message_ptr& message) {
    if (!message || !message->message || message->is_response) return;
    {
        auto writer = message->message->write();
        // A message that already has a response is left untouched and gets no reply from here.
        if (!writer->has_request() || writer->has_response()) return;
        list_directory_contents(*writer);
    }
    reply(message);
}

void File_system_manager_node::list_directory_contents(pbc::MessageBase& message) const {
    auto& response = tavin::msg::controlmessages::v1::mutable_response_for_request(message);
    auto& listing = *response.MutableExtension(Listing::ListDirectoryContentsResponse);
    // Declared outside the try block so that the path still reaches the response when the listing
    // fails. It stays empty for a shortcut other than the two below, which then lists the drives.
    std::string path;
    try {
        const auto& request =
            message.request().GetExtension(pbc::ListDirectoryContentsRequestMessage::ListDirectoryContentsRequest);
        if (request.has_shortcut()) {
            if (request.shortcut() == pbc::FileSystemEntry::USER_DATA)
                path = application_->user_data_path().string();
            else if (request.shortcut() == pbc::FileSystemEntry::APPLICATION_DATA)
                path = application_->application_data_path().string();
        } else if (util::is_path_text(request.path())) {
            path = request.path();
        } else {
            // What the kernel would list is not what was asked for.
            tavin::msg::controlmessages::v1::add_response_error(response, "The path holds a NUL character.");
            // The listing's path is a required field: without it the
            // answer does not parse at the client.
            listing.set_path(path);
            return;
        }
        if (path.empty())
            add_drives(listing);
        else
            add_directory_entries(listing, path);
    } catch (const std::exception& error) {
        // Reported to the operator's console and to the client, whose
        // partial listing stays.
        std::cerr << error.what() << std::endl;
        tavin::msg::controlmessages::v1::add_response_error(response, error.what());
    }
    listing.set_path(path);
}

void File_system_manager_node::add_directory_entries(Listing& response, const fs::path& directory) {
    std::error_code missing;
    // The error_code overload returns false instead of throwing, so a path that does not exist
    // gives an empty listing without an error. The iterator below does throw, for example when the
    // directory may not be read.
    if (!fs::is_directory(directory, missing)) return;
    for (const auto& entry : fs::directory_iterator(directory)) {
        // Follows links; a broken one is "not found", not an error.
        const auto status = entry.status();
        if (fs::is_regular_file(status))
            add_entry(response, pbc::FileSystemEntry::FILE, entry.path().filename().string());
        else if (fs::is_directory(status))
            add_entry(response, pbc::FileSystemEntry::DIRECTORY, entry.path().filename().string());
    }
}

void File_system_manager_node::add_drives(Listing& response) const {
    for (const auto& drive : drives(mount_table)) add_entry(response, pbc::FileSystemEntry::DISK, drive);
}

std::vector<std::string> File_system_manager_node::drives(const fs::path& table) {
    std::vector<std::string> points;
    // A table that cannot be opened leaves only "/" in the result.
    if (FILE* file = ::setmntent(table.c_str(), "r")) {
        mntent entry {};
        char buffer[4096];
        while (::getmntent_r(file, &entry, buffer, sizeof buffer) != nullptr) {
            // Copied because mnt_dir points into buffer, which the next getmntent_r() call
            // overwrites. The root is skipped here since it is put in front after sorting.
            const std::string point = entry.mnt_dir;
            if (point != "/" && !point.empty() && is_block_device(entry.mnt_fsname)) points.push_back(point);
        }
        ::endmntent(file);
    }
    // unique() removes only neighbouring duplicates, so the sort must come first. Block-device
    // mounts at /mnt/b, /, /mnt/a and /mnt/b give /, /mnt/a, /mnt/b.
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    points.insert(points.begin(), "/");
    return points;
}

} // namespace tavin::lyr::msg::system_v2
