#pragma once
// tavin::lyr::msg::system_v2::pimpl::Data_content_node: "Data_content_node"
// on the server's system bus. Clients read (GET_DATA_CONTENT) and replace
// (SET_DATA_CONTENT) a few files of the system:
//
//   CONFIGURATION     the program's settings file (<organisation>/<program>.ini),
//                     whatever file was read at start-up; read back as a
//                     commented template of every option while it is empty
//   PROJECTION_SETUP  "projection_setup.json" in the "data-content" directory
//   USER_DATA         a file the client names, accepted only below the
//                     user-data directory
//
// A GET without the request extension reads CONFIGURATION and
// PROJECTION_SETUP. A CONFIGURATION that would not read as the settings
// file (start-up would end with "Error parsing program options") is not
// written: the old file stays and the error says why. Each SET writes its
// files whole or not at all, answers
// every content it could not write with a ResponseError naming it, and
// announces the types it wrote with one DATA_CONTENT_UPDATE event on the
// change signal (none when nothing was written).
//
// A user-data path is resolved (links followed, made absolute and
// normalised) and checked against the user-data directory before use; the
// file read or written is the resolved one, reached below the directory
// without following links, so a path that escapes, directly or through a
// link, is refused, and so is any path holding a NUL character. Refused
// paths are answered with a ResponseError, on GET as on SET; the contents
// of the accepted ones are still answered.
//
// Thread-safe: the node keeps no state between requests; two clients
// writing one file race on the file system, the last whole file wins.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <boost/filesystem/path.hpp>
#include <boost/program_options/options_description.hpp>

#include "tavin/core/control_message_safe.h"
#include "tavin/core/signal.h"
#include "tavin/lyr/msg/sys/node.h"
#include "tavin/lyr/msg/sys/system_bus.h"
#include "tavin/po/option.h"

namespace tavin::pb::controlmessages::v1 {
class GetDataContentRequestMessage;
class GetDataContentResponseMessage;
class SetDataContentRequestMessage;
class ResponseBase;
namespace events {
class DataContentUpdateEventMessage;
}
} // namespace tavin::pb::controlmessages::v1

namespace tavin::util::app {
class Application_info;
}

namespace tavin::lyr::msg::system_v2::pimpl {

class Data_content_node : public sys::Node<Data_content_node, sys::System_bus> {
public:
    using Change_signal = Signal<void(const Control_message_safe&)>;

    // Shares the application description (settings and user-data paths);
    // a null one throws Invalid_pointer.
    explicit Data_content_node(std::shared_ptr<const util::app::Application_info> application);
    ~Data_content_node();

    // "Data_content_node".
    static const std::string& service_id();
    // Option "data-content": the directory of the projection setup, by
    // default "system_v2" in the organisation folder.
    static po::Option<boost::filesystem::path> make_data_content_option();

    // Registers the node for GET_DATA_CONTENT and SET_DATA_CONTENT.
    void register_on(std::shared_ptr<sys::System_bus> bus);

    // The system-bus handler: answers a pending request of either type.
    void receive(const sys::Message_ptr& message);

    // The fixed file of a content type (CONFIGURATION, PROJECTION_SETUP);
    // none for the others. Throws std::invalid_argument when no per-user
    // data directory is known.
    std::optional<std::filesystem::path> get_content_path(int type) const;
    // The path below the user-data directory that `path` names once
    // resolved; none when it lies outside, is the directory itself or a
    // dot-file directly in it, or holds a NUL character.
    std::optional<std::filesystem::path> user_data_relative_path(const std::string& path) const;
    // The user-data directory.
    std::filesystem::path user_data_directory() const;

    // Answers a GET into the response extension; `request` is null when
    // the request carries no extension. Refused paths are named in
    // ResponseErrors of `answer`.
    void get_contents(const pb::controlmessages::v1::GetDataContentRequestMessage* request,
                      pb::controlmessages::v1::GetDataContentResponseMessage& response,
                      pb::controlmessages::v1::ResponseBase& answer) const;
    // Appends at most one content of the type.
    void add_content(pb::controlmessages::v1::GetDataContentResponseMessage& response, int type) const;
    // Appends one USER_DATA content per accepted path, `Id` as sent, and a
    // ResponseError to `answer` for each refused one.
    void add_user_data_contents(pb::controlmessages::v1::GetDataContentResponseMessage& response,
                                const pb::controlmessages::v1::GetDataContentRequestMessage& request,
                                pb::controlmessages::v1::ResponseBase& answer) const;
    // Writes each content; lists the written types in the event and adds a
    // ResponseError for each content that was not written.
    void set_contents(pb::controlmessages::v1::events::DataContentUpdateEventMessage& event,
                      const pb::controlmessages::v1::SetDataContentRequestMessage& request,
                      pb::controlmessages::v1::ResponseBase& response) const;

    // The events of written contents; the layer connects the event service.
    Change_signal& change_signal() noexcept { return change_signal_; }

    po::Option<boost::filesystem::path> data_content_option;
    // The registry the settings template describes (process-wide by
    // default).
    const boost::program_options::options_description* registry;

private:
    void answer(const sys::Message_ptr& message);

    std::shared_ptr<const util::app::Application_info> application_;
    Change_signal change_signal_;
};

} // namespace tavin::lyr::msg::system_v2::pimpl
