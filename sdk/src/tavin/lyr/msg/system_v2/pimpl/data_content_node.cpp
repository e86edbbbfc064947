/*
 * Serves reads and writes of a small set of files to clients on the bus. receive() lets requests
 * through to answer(), which builds the response inside the request's own message and leaves the
 * work to get_contents() or set_contents(). A content reaches its file in one of two ways:
 * get_content_path() for the fixed files, user_data_relative_path() for those the client names. A
 * refused or failed content becomes an error in the response while the remaining ones go on, and a
 * thrown exception is reported there too. The update event goes out first, then the reply, both
 * after access to the message has ended.
 */
#include "tavin/lyr/msg/system_v2/pimpl/data_content_node.h"

#include <exception>
#include <stdexcept>
#include <system_error>

#include "tavin/core/exception.h"
#include "tavin/log/entry.h"
#include "tavin/msg/controlmessages/v1/response.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/controlmessages/v1/DataContent.pb.h"
#include "tavin/pb/controlmessages/v1/Events.pb.h"
#include "tavin/po/options.h"
#include "tavin/po/settings_template.h"
#include "tavin/po/settings_text_error.h"
#include "tavin/util/app/application_info.h"
#include "tavin/util/path_text.h"
#include "tavin/util/text_file.h"

namespace tavin::lyr::msg::system_v2::pimpl {

namespace pbc = tavin::pb::controlmessages::v1;
namespace fs = std::filesystem;
namespace cm = tavin::msg::controlmessages::v1;

namespace {

const char* const owner = "Data content node";

void warn(const std::string& text) { log::Entry(log::Severity::Warning).write(prefix_message(Text(owner), Text(text))); }

fs::path std_path(const boost::filesystem::path& path) { return fs::path(path.native()); }

// The path made absolute and normalised, links resolved where they exist.
std::optional<fs::path> resolved(const fs::path& path) {
    // Made absolute first, since weakly_canonical() may leave a path relative when no part of it
    // exists. That function accepts missing trailing parts, which a SET of a new file needs. A
    // failure such as a link loop gives no path instead of an exception.
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    if (error) return std::nullopt;
    fs::path result = fs::weakly_canonical(absolute, error);
    if (error) return std::nullopt;
    return result;
}

// Why a USER_DATA path is not used; a path with a NUL is not echoed.
std::string refusal(const std::string& path) {
    if (!util::is_path_text(path)) return "A USER_DATA path holds a NUL character.";
    return "USER_DATA '" + path + "' lies outside the user data directory.";
}

// A number the enum lacks is given in digits, so the error still tells the client which content it
// concerns.
std::string type_name(int type) {
    return pbc::DataContentType_IsValid(type) ? pbc::DataContentType_Name(static_cast<pbc::DataContentType>(type))
                                              : std::to_string(type);
}

} // namespace

// Only the address of the option registry is kept, so options registered after construction still
// count in the template and in the settings check.
Data_content_node::Data_content_node(std::shared_ptr<const util::app::Application_info> application)
    : data_content_option(make_data_content_option()), registry(&po::options()),
      application_(check_pointer(std::move(application))) {}

// Detaches while the application description and the signal still exist; the base class's own
// destructor runs only after these members are gone.
Data_content_node::~Data_content_node() { detach(); }

const std::string& Data_content_node::service_id() {
    static const std::string id = "Data_content_node";
    return id;
}

po::Option<boost::filesystem::path> Data_content_node::make_data_content_option() {
    po::Option<boost::filesystem::path> option{"data-content", {}, Text("Path to the data content directory.")};
    try {
        option.value = util::app::organisation_data_path() / "system_v2";
    } catch (const std::invalid_argument& error) {
        // No per-user data directory: the option must then be given.
        option.no_default = true;
        warn(error.what());
    }
    return option;
}

void Data_content_node::register_on(std::shared_ptr<sys::System_bus> bus) {
    attach(service_id(), std::move(bus), {pbc::GET_DATA_CONTENT, pbc::SET_DATA_CONTENT});
}

fs::path Data_content_node::user_data_directory() const { return std_path(application_->user_data_path()); }

std::optional<fs::path> Data_content_node::get_content_path(int type) const {
    switch (type) {
    case pbc::CONFIGURATION:
        return std_path(application_->default_settings_path());
    case pbc::PROJECTION_SETUP:
        return std_path(data_content_option.value) / "projection_setup.json";
    default:
        return std::nullopt;
    }
}

std::optional<fs::path> Data_content_node::user_data_relative_path(const std::string& path) const {
    // System calls end a path at the first NUL, so with one inside, the path checked here and the
    // file opened later could differ.
    if (path.empty() || !util::is_path_text(path)) return std::nullopt;
    const auto root = resolved(user_data_directory());
    // A relative path is taken from the process's current directory, not from the user-data
    // directory; it passes only if it ends up below the latter.
    const auto target = resolved(fs::path(path));
    if (!root || !target) return std::nullopt;
    fs::path relative = target->lexically_relative(*root);
    const std::string text = relative.string();
    // Empty: no common root; '.': outside, the directory itself, or a
    // dot-file directly in it.
    if (text.empty() || text.front() == '.') return std::nullopt;
    return relative;
}

void Data_content_node::receive(const sys::Message_ptr& message) {
    if (!message || !message->message || message->is_response) return;
    answer(message);
}

void Data_content_node::answer(const sys::Message_ptr& message) {
    Control_message_safe update;
    {
        // The writer lives for this block only, so that subscribers of the change signal and
        // receivers of the reply can access the message afterwards.
        auto writer = message->message->write();
        if (!writer->has_request() || writer->has_response()) return;
        const auto type = writer->request().type();
        if (type != pbc::GET_DATA_CONTENT && type != pbc::SET_DATA_CONTENT) return;
        // Created before the try block, so the handler below has a response to put its error in. A
        // SET without its extension is answered with this response left empty.
        auto& response = cm::mutable_response_for_request(*writer);
        try {
            const auto& request = writer->request();
            if (type == pbc::GET_DATA_CONTENT) {
                const auto& extension = pbc::GetDataContentRequestMessage::GetDataContentRequest;
                get_contents(request.HasExtension(extension) ? &request.GetExtension(extension) : nullptr,
                             *response.MutableExtension(pbc::GetDataContentResponseMessage::GetDataContentResponse),
                             response);
            } else if (request.HasExtension(pbc::SetDataContentRequestMessage::SetDataContentRequest)) {
                // The event is filled in beforehand but becomes an update only if set_contents()
                // has listed a written type in it.
                auto event_message = std::make_shared<pbc::MessageBase>();
                auto* event = event_message->add_events();
                event->set_type(pbc::events::DATA_CONTENT_UPDATE);
                set_contents(*event->mutable_datacontentupdateevent(),
                             request.GetExtension(pbc::SetDataContentRequestMessage::SetDataContentRequest),
                             response);
                if (event->datacontentupdateevent().contenttypes_size() > 0)
                    update = std::make_shared<Control_message_holder>(std::move(event_message));
            }
        } catch (const std::exception& error) {
            // The exception stops here, so the client gets a reply even when, for example, no
            // per-user data directory is known.
            warn(error.what());
            cm::add_response_error(response, error.what());
        }
    }
    if (update) change_signal_(update);
    reply(message);
}

void Data_content_node::get_contents(const pbc::GetDataContentRequestMessage* request,
                                     pbc::GetDataContentResponseMessage& response, pbc::ResponseBase& answer) const {
    if (request == nullptr) {
        add_content(response, pbc::CONFIGURATION);
        add_content(response, pbc::PROJECTION_SETUP);
        return;
    }
    // USER_DATA is served only as the sole type, because its files come from the request's paths.
    // Next to other types it falls through to add_content(), which has no fixed file for it and
    // adds nothing.
    if (request->contenttypes_size() == 1 && request->contenttypes(0) == pbc::USER_DATA) {
        add_user_data_contents(response, *request, answer);
        return;
    }
    // Answers in the order asked, a type named twice twice. An extension that is present but lists
    // no types gets no contents, unlike a missing extension.
    for (const int type : request->contenttypes()) add_content(response, type);
}

void Data_content_node::add_content(pbc::GetDataContentResponseMessage& response, int type) const {
    const auto path = get_content_path(type);
    if (!path) return;
    auto* content = response.add_datacontent();
    // The cast holds because get_content_path() returns a path for two known enum values only.
    content->set_type(static_cast<pbc::DataContentType>(type));
    content->set_id(path->string());
    content->set_data(util::read_text_file(*path));
    // Only the configuration has a substitute; an empty projection setup goes out empty.
    if (content->data().empty() && type == pbc::CONFIGURATION) content->set_data(po::settings_template(*registry));
}

void Data_content_node::add_user_data_contents(pbc::GetDataContentResponseMessage& response,
                                               const pbc::GetDataContentRequestMessage& request,
                                               pbc::ResponseBase& answer) const {
    const auto root = resolved(user_data_directory());
    if (!root) return;
    for (const auto& path : request.paths()) {
        const auto relative = user_data_relative_path(path);
        if (!relative) {
            cm::add_response_error(answer, refusal(path));
            continue;
        }
        auto* content = response.add_datacontent();
        content->set_type(pbc::USER_DATA);
        content->set_id(path);
        // The root and the part below it go in separately instead of joined, so the reader knows
        // which directory it must stay beneath.
        content->set_data(util::read_text_file_beneath(*root, *relative));
    }
}

void Data_content_node::set_contents(pbc::events::DataContentUpdateEventMessage& event,
                                     const pbc::SetDataContentRequestMessage& request,
                                     pbc::ResponseBase& response) const {
    // Contents are handled one by one in request order: a refused or failed one adds its error and
    // the loop moves on, and files already written stay.
    for (const auto& content : request.datacontent()) {
        const int type = content.type();
        std::error_code error;
        // Named in the error text at the end of the loop: the path as the client sent it for
        // USER_DATA, otherwise the fixed file.
        std::string target;
        if (type == pbc::USER_DATA) {
            target = content.id();
            // Checked before the directory is created, so a refused path leaves nothing behind on
            // disk; the check works while the directory is still missing.
            const auto relative = user_data_relative_path(content.id());
            if (!relative) {
                cm::add_response_error(response, refusal(content.id()));
                continue;
            }
            std::error_code ignored;
            fs::create_directories(user_data_directory(), ignored);
            const auto root = resolved(user_data_directory());
            error = root ? util::write_text_file_beneath(*root, *relative, content.data())
                         : std::make_error_code(std::errc::no_such_file_or_directory);
        } else {
            const auto path = get_content_path(type);
            if (!path) {
                cm::add_response_error(response, type_name(type) + " has no file to write.");
                continue;
            }
            target = path->string();
            // Start-up would stop at such a file: the old one stays.
            if (type == pbc::CONFIGURATION) {
                // Uses the same registry as the template that add_content() hands out, so text is
                // judged by the options offered to the client.
                if (const auto fault = po::settings_text_error(content.data(), *registry)) {
                    cm::add_response_error(response, "CONFIGURATION '" + target + "' not written: " + *fault);
                    continue;
                }
            }
            error = util::write_text_file(*path, content.data());
        }
        if (error) {
            cm::add_response_error(response, type_name(type) + " '" + target + "' not written: " + error.message());
            continue;
        }
        // One entry per written content, not per type: two user files and a projection setup give
        // three entries, USER_DATA twice.
        event.add_contenttypes(static_cast<pbc::DataContentType>(type));
    }
}

} // namespace tavin::lyr::msg::system_v2::pimpl
