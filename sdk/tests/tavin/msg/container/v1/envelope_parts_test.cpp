/*
 * Checks which parts envelope_parts picks out of an encrypted message and in what order they come
 * back. A case lists the parts that test::encrypted_message packs into a message, next to the
 * fields expected from them. Parts of type ENC_UNKOWN or without the extension drop out, while the
 * others keep their order and their absent fields.
 */
#include "tavin/msg/container/v1/envelope_parts.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/openssl_envelopes.h"
#include "tavin/pb/container/v1/BaseType.pb.h"

namespace tavin::msg::container::v1 {
namespace {

using pb::container::v1::encryption::Encryption;
using test::Encrypted_part;

// A part's fields as plain strings, so a mismatch prints readably.
struct Fields {
    std::optional<std::string> iv;
    std::optional<std::string> ek;
    std::optional<std::string> data;
    bool operator==(const Fields&) const = default;
};

// An absent field stays nullopt and an empty one becomes an empty string, so the comparison still
// tells the two apart.
std::optional<std::string> copy(const std::optional<std::string_view>& field) {
    if (!field) return std::nullopt;
    return std::string(*field);
}

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// Fields.
void PrintTo(const Fields& f, std::ostream* out) {
    for (const auto* field : {&f.iv, &f.ek, &f.data}) *out << (*field ? "'" + **field + "' " : std::string("- "));
}

TEST(EnvelopeParts, TakesTheEvpPartsWithTheExtensionInOrder) {
    const std::string iv(16, 'i'), ek(256, 'k');
    // Both odd parts carry a full iv and ek, so only the type or the lacking extension can explain
    // why they are dropped.
    Encrypted_part unknown_type{iv, ek, "u"};
    unknown_type.type = Encryption::ENC_UNKOWN;
    Encrypted_part no_extension{iv, ek, "n"};
    no_extension.extension = false;

    const struct {
        const char* name;
        std::vector<Encrypted_part> parts;
        std::vector<Fields> expected;
    } cases[] = {
        {"no part", {}, {}},
        {"full part, then data only", {{iv, ek, "one"}, {std::nullopt, std::nullopt, "two"}},
         {{iv, ek, "one"}, {std::nullopt, std::nullopt, "two"}}},
        {"fields absent or empty stay so", {{std::nullopt, ek, std::nullopt}, {"", std::nullopt, ""}},
         {{std::nullopt, ek, std::nullopt}, {"", std::nullopt, ""}}},
        {"part of type ENC_UNKOWN", {unknown_type, {std::nullopt, std::nullopt, "two"}},
         {{std::nullopt, std::nullopt, "two"}}},
        {"part without the extension", {no_extension, {iv, ek, "one"}}, {{iv, ek, "one"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto message = test::encrypted_message(c.parts);
        std::vector<Fields> got;
        // The fields are string views, so they are copied into owned strings while message is
        // still alive.
        for (const auto& part : envelope_parts(message)) got.push_back({copy(part.iv), copy(part.ek), copy(part.data)});
        EXPECT_EQ(got, c.expected);
    }
}

} // namespace
} // namespace tavin::msg::container::v1
