#pragma once
// tavin::ext::curl::Smtp_parameters: what one e-mail is sent with (server,
// login, addresses, texts, attachments). Text is UTF-8.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavin::ext::curl {

struct Smtp_attachment {
    std::string path;
    std::string mime_type;
    bool operator==(const Smtp_attachment&) const = default;
};

struct Smtp_parameters {
    bool verbose = false;
    std::string url;
    std::string user;
    std::string password;
    std::string from_adress;
    std::string from_name;
    std::string to_adress;
    // Passed to the transfer library unchanged: 0 none, 1 try, 2 control
    // connection, 3 all.
    std::int32_t ssl = 3;
    std::optional<std::string> ca_cert;
    std::optional<std::string> subject;
    std::optional<std::string> cc_adress;
    std::optional<std::string> cc_name;
    std::optional<std::string> inline_text;
    std::optional<std::string> inline_html;
    std::vector<Smtp_attachment> attachments;
};

} // namespace tavin::ext::curl
