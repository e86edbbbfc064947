/*
 * Answers a request for the system catalogue inside the message that carried it and sends that
 * message back. receive opens the message for writing, lets fill_catalog write straight into the
 * response's catalogue, closes it and replies. fill_catalog gets the software version from
 * make_sdk_version, which in turn formats the build time with to_iso_8601.
 */
#include "tavin/lyr/msg/system_v2/pimpl/system_catalog_node.h"

#include <algorithm>
#include <cstdio>

#include <boost/date_time/gregorian/gregorian.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>

#include "tavin/core/system_version.h"
#include "tavin/log/entry.h"
#include "tavin/lyr/msg/system_v2/pimpl/hardware_id.h"
#include "tavin/lyr/msg/system_v2/pimpl/network_interfaces.h"
#include "tavin/msg/controlmessages/v1/response.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/controlmessages/v1/SystemCatalog.pb.h"
#include "tavin/util/app/build_info.h"

namespace tavin::lyr::msg::system_v2::pimpl {

namespace pbc = tavin::pb::controlmessages::v1;

System_catalog_node::~System_catalog_node() { detach(); }

const std::string& System_catalog_node::service_id() {
    static const std::string id = "SYSTEM_CATALOG";
    return id;
}

void System_catalog_node::register_on(std::shared_ptr<sys::System_bus> bus) {
    attach(service_id(), std::move(bus), {pbc::GET_SYSTEM_CATALOG});
}

void System_catalog_node::receive(const sys::Message_ptr& message) {
    // A message marked as a response is dropped, since replying to it would send an answer round
    // again.
    if (!message || !message->message || message->is_response) return;
    {
        // Write access ends with this block, before reply hands the message on.
        auto writer = message->message->write();
        // A response that is already there is left as it is, yet the message is still returned
        // below.
        if (writer->has_request() && !writer->has_response()) {
            auto& response = tavin::msg::controlmessages::v1::mutable_response_for_request(*writer);
            fill_catalog(*response.MutableExtension(pbc::GetSystemCatalogResponseMessage::GetSystemCatalogResponse)
                              ->mutable_catalog());
        }
    }
    reply(message);
}

void System_catalog_node::fill_catalog(pbc::SystemCatalog& catalog) {
    catalog.set_name("system-catalog");
    catalog.set_system_name(Enum_info<System_version>::instance().to_storage_string(System_version::System_v2_silver_newt));
    for (auto& interface : list_network_interfaces()) *catalog.add_networkinterfaces() = std::move(interface);
    *catalog.mutable_sdk_version() = make_sdk_version();
    // Without an id the field stays unset, and the rest of the catalogue is still sent.
    if (const auto id = hardware_id())
        catalog.set_hardware_id(*id);
    else
        log::Entry(log::Severity::Warning).write(Text("System_catalog_node: the machine has no machine id."));
}

pbc::ModuleVersion make_sdk_version() {
    pbc::ModuleVersion version;
    const auto& date = util::app::build_date();
    auto* number = version.mutable_version();
    number->set_major_version(date.year);
    number->set_minor_version(date.month);
    number->set_patch_version(date.day);
    version.set_branch(util::app::build_branch());
    version.set_commit_id(util::app::build_revision());
    version.set_commit_date(to_iso_8601(util::app::build_time()));
    return version;
}

std::string to_iso_8601(const boost::posix_time::ptime& time) {
    const auto of_day = time.time_of_day();
    char clock[32];
    std::snprintf(clock, sizeof clock, "T%02d:%02d:%02d", static_cast<int>(of_day.hours()),
                  static_cast<int>(of_day.minutes()), static_cast<int>(of_day.seconds()));
    std::string text = boost::gregorian::to_iso_extended_string(time.date()) + clock;
    if (const auto fraction = of_day.fractional_seconds(); fraction != 0) {
        std::string digits = std::to_string(fraction);
        const auto width = static_cast<std::size_t>(boost::posix_time::time_duration::num_fractional_digits());
        // Pads on the left to the clock's resolution: with microseconds, 0.0405 s is 40500, which
        // becomes 040500 and, once trailing zeros are gone, ".0405". The min keeps the unsigned
        // subtraction from wrapping when no padding is needed. The stripping loop ends because a
        // non-zero fraction has a non-zero digit.
        digits.insert(0, width - std::min(width, digits.size()), '0');
        while (digits.back() == '0') digits.pop_back();
        text += "." + digits;
    }
    return text;
}

} // namespace tavin::lyr::msg::system_v2::pimpl
