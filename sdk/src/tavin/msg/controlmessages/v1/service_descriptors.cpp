/*
 * Fills Service descriptors with an address, a URN and a protocol, all through one helper. The
 * web-builder and ssh functions first parse the endpoint and write only when its scheme fits,
 * while the discovery and control functions take their address as given. The nested web-builder
 * form is put together from the two single setters.
 */
#include "tavin/msg/controlmessages/v1/service_descriptors.h"

#include <optional>

#include "tavin/msg/controlmessages/v1/events_url.h"
#include "tavin/pb/controlmessages/v1/Service.pb.h"
#include "tavin/util/local_host_name.h"
#include "tavin/util/uri_parser.h"

namespace tavin::msg::controlmessages::v1 {

namespace pbc = pb::controlmessages::v1;

namespace {

constexpr const char* edit_query = "?action=edit&id={id}&type={type}";

// Leaves the name alone, so a descriptor that is reused keeps whatever name it had.
void set(pbc::Service& service, const std::string& url, const char* urn, pbc::Service::Protocol protocol) {
    service.set_url(url);
    service.set_urn(urn);
    service.set_protocol(protocol);
}

// The endpoint text to describe, or nothing when its scheme is not http.
std::optional<std::string> http_endpoint(const std::string& endpoint, bool replace_wildcard) {
    const util::Uri_parser uri(endpoint);
    if (uri.scheme() != "http") return std::nullopt;
    std::string text = endpoint;
    if (replace_wildcard && uri.host() == "*") {
        const auto star = text.find('*');
        if (star != std::string::npos) text.replace(star, 1, util::local_host_name());
    }
    return text;
}

} // namespace

void set_discovery_service(pbc::Service& service, const std::string& discoverer_url) {
    service.set_name("Discovery Service");
    set(service, discoverer_url, "tavin:service/discovery", pbc::Service::P_ZMQ_PULL);
}

void set_control_service(pbc::Service& service, const std::string& control_url) {
    set(service, control_url, "tavin:service/control", pbc::Service::P_ZMQ_REP);
}

void set_events_service(pbc::Service& service, const util::Uri_parser& control_url) {
    set(service, events_url(control_url), "tavin:service/events", pbc::Service::P_ZMQ_SUB);
}

void set_webbuilder_service(pbc::Service& service, const std::string& endpoint, bool replace_wildcard) {
    if (const auto url = http_endpoint(endpoint, replace_wildcard))
        set(service, *url, "tavin:service/webbuilder", pbc::Service::P_HTTP_GET);
}

void set_webbuilder_edit_service(pbc::Service& service, const std::string& endpoint, bool replace_wildcard) {
    if (const auto url = http_endpoint(endpoint, replace_wildcard))
        set(service, *url + edit_query, "tavin:service/webbuilder/edit", pbc::Service::P_HTTP_GET);
}

void add_webbuilder_services(google::protobuf::RepeatedPtrField<pbc::Service>& services, const std::string& endpoint,
                             bool replace_wildcard) {
    // Tested before Add(), because the setters leave a descriptor untouched for other schemes and
    // an empty one would remain in the list.
    if (util::Uri_parser(endpoint).scheme() != "http") return;
    auto& webbuilder = *services.Add();
    set_webbuilder_service(webbuilder, endpoint, replace_wildcard);
    set_webbuilder_edit_service(*webbuilder.add_services(), endpoint, replace_wildcard);
}

void set_ssh_service(pbc::Service& service, const std::string& endpoint) {
    // The scheme is compared exactly, but the endpoint is stored as the original text, not rebuilt
    // from its parsed parts.
    if (util::Uri_parser(endpoint).scheme() != "ssh") return;
    set(service, endpoint, "tavin:service/ssh", pbc::Service::P_SSH);
}

} // namespace tavin::msg::controlmessages::v1
