// URIs from option values, peers and the user interface: the general
// parser, resource URIs and a source's resource query. Invalid texts are
// refused with Validation_exception; parts of a valid one are pieces of its
// text, and escaping undoes itself.

#include <cstdint>
#include <string>

#include "support/fuzz_check.h"
#include "tavin/core/exception.h"
#include "tavin/lyr/resource_query.h"
#include "tavin/util/resource_uri.h"
#include "tavin/util/uri_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavin;
    const std::string text(reinterpret_cast<const char*>(data), size);

    try {
        const util::Uri_parser uri(text);
        for (const std::string& part : {uri.scheme(), uri.authority(), uri.host(), uri.port(), uri.path(),
                                        uri.query(), uri.fragment()})
            TAVIN_FUZZ_CHECK(text.find(part) != std::string::npos, "a part is a piece of the text");
        for (const auto& [key, value] : uri.query_map()) {
            TAVIN_FUZZ_CHECK(uri.query().find(key) != std::string::npos, "a query key is in the query");
            try {
                (void)uri.query_value(util::unescape_uri_component(key));
            } catch (const util::Validation_exception&) {
            }
        }
    } catch (const util::Validation_exception&) {
    }

    TAVIN_FUZZ_CHECK(util::unescape_uri_component(util::escape_uri_component(text)) == text, "escape round trip");

    try {
        (void)util::parse_resource_uri(text);
    } catch (const util::Validation_exception&) {
    }
    try {
        const lyr::Resource_query query(text);
        (void)query.requested_entry().match_distance(query.requested_entry());
    } catch (const util::Validation_exception&) {
    }
    return 0;
}
