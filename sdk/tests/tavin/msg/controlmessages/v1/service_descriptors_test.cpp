/*
 * Checks the service descriptions built from endpoint strings: fixed names and URNs, the protocol,
 * and the URL. The webbuilder and SSH helpers look at the scheme first and describe nothing if it
 * is not theirs. For the webbuilder, a wildcard host can be replaced by the local host name, and
 * the resulting URL is reused for a nested edit service.
 */
#include "tavin/msg/controlmessages/v1/service_descriptors.h"

#include <gtest/gtest.h>

#include "tavin/pb/controlmessages/v1/Service.pb.h"
#include "tavin/util/local_host_name.h"

namespace tavin::msg::controlmessages::v1 {
namespace {

namespace pbc = pb::controlmessages::v1;

TEST(ServiceDescriptors, DiscoveryServiceIsNamed) {
    pbc::Service service;
    // The wildcard address is kept as given; this helper has no option to replace the host.
    set_discovery_service(service, "tcp://*:5556");
    EXPECT_EQ(service.name(), "Discovery Service");
    EXPECT_EQ(service.url(), "tcp://*:5556");
    EXPECT_EQ(service.urn(), "tavin:service/discovery");
    EXPECT_EQ(service.protocol(), pbc::Service::P_ZMQ_PULL);
}

TEST(ServiceDescriptors, WebbuilderOnlyForHttp) {
    const std::string host = util::local_host_name();
    // The braces are placeholders that must reach the client literally, appended to the URL after
    // any host replacement.
    const std::string edit = "?action=edit&id={id}&type={type}";
    // The scheme must be exactly "http" in lower case, so "https" and "HTTP" describe nothing.
    // With replacement on, "builder" is kept because it is not a wildcard.
    struct {
        std::string endpoint;
        bool replace;
        std::string url;  // "" when nothing is described
    } cases[] = {
        {"http://*/webbuilder", true, "http://" + host + "/webbuilder"},
        {"http://*/webbuilder", false, "http://*/webbuilder"},
        {"http://builder:8080/w", true, "http://builder:8080/w"},
        // Only a host of exactly "*" is replaced, and only the first "*".
        {"http://*:80/a*b", true, "http://" + host + ":80/a*b"},
        {"https://*/webbuilder", true, ""},
        {"HTTP://*/webbuilder", true, ""},
        {"ssh://*/webbuilder", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.endpoint);
        google::protobuf::RepeatedPtrField<pbc::Service> services;
        add_webbuilder_services(services, c.endpoint, c.replace);
        if (c.url.empty()) {
            EXPECT_TRUE(services.empty());
            pbc::Service untouched;
            set_webbuilder_service(untouched, c.endpoint, c.replace);
            // A size of zero means that no field was set, so the single-service variant leaves its
            // argument alone for the same endpoints.
            EXPECT_EQ(untouched.ByteSizeLong(), 0u);
            continue;
        }
        ASSERT_EQ(services.size(), 1);
        const auto& webbuilder = services[0];
        EXPECT_EQ(webbuilder.url(), c.url);
        EXPECT_EQ(webbuilder.urn(), "tavin:service/webbuilder");
        EXPECT_EQ(webbuilder.protocol(), pbc::Service::P_HTTP_GET);
        ASSERT_EQ(webbuilder.services_size(), 1);
        EXPECT_EQ(webbuilder.services(0).url(), c.url + edit);
        EXPECT_EQ(webbuilder.services(0).urn(), "tavin:service/webbuilder/edit");
        EXPECT_EQ(webbuilder.services(0).protocol(), pbc::Service::P_HTTP_GET);
    }
}

TEST(ServiceDescriptors, SshOnlyForSsh) {
    pbc::Service ssh;
    // The "*" after "user@" stays in the URL, unlike a wildcard webbuilder host with replacement
    // on.
    set_ssh_service(ssh, "ssh://user@*:22");
    EXPECT_EQ(ssh.url(), "ssh://user@*:22");
    EXPECT_EQ(ssh.urn(), "tavin:service/ssh");
    EXPECT_EQ(ssh.protocol(), pbc::Service::P_SSH);
    pbc::Service other;
    set_ssh_service(other, "http://host/x");
    EXPECT_EQ(other.ByteSizeLong(), 0u);
}

} // namespace
} // namespace tavin::msg::controlmessages::v1
