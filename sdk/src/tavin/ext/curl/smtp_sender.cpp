/*
 * Sends one e-mail through libcurl's easy interface and reports the outcome as a CURLcode. A send
 * hands its parameters to transfer, which refuses header fields with line breaks, sets up a
 * handle, builds the recipient list, header list and MIME tree, and then blocks until the transfer
 * ends. Handle, lists and tree belong to that one call, so sends share no curl objects, just the
 * library set-up done once by the constructor. The completed signal fires after transfer has
 * returned, for refusals and failures too.
 */
#include "tavin/ext/curl/smtp_sender.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>

#include "tavin/log/entry.h"

namespace tavin::ext::curl {

namespace {

// The deleters let the many early returns in transfer free what was built up to that point;
// unique_ptr skips them for a null pointer.
struct Easy_cleanup {
    void operator()(CURL* handle) const noexcept { curl_easy_cleanup(handle); }
};
struct Slist_cleanup {
    void operator()(curl_slist* list) const noexcept { curl_slist_free_all(list); }
};
struct Mime_cleanup {
    void operator()(curl_mime* mime) const noexcept { curl_mime_free(mime); }
};
using Easy = std::unique_ptr<CURL, Easy_cleanup>;
using Slist = std::unique_ptr<curl_slist, Slist_cleanup>;
using Mime = std::unique_ptr<curl_mime, Mime_cleanup>;

// Indexed directly by the numeric result code, so order matters and the obsolete codes must keep
// their places: entry 7 is CURLE_COULDNT_CONNECT.
const char* const names[] = {
    "CURLE_OK", "CURLE_UNSUPPORTED_PROTOCOL", "CURLE_FAILED_INIT", "CURLE_URL_MALFORMAT", "CURLE_NOT_BUILT_IN",
    "CURLE_COULDNT_RESOLVE_PROXY", "CURLE_COULDNT_RESOLVE_HOST", "CURLE_COULDNT_CONNECT",
    "CURLE_WEIRD_SERVER_REPLY", "CURLE_REMOTE_ACCESS_DENIED", "CURLE_FTP_ACCEPT_FAILED",
    "CURLE_FTP_WEIRD_PASS_REPLY", "CURLE_FTP_ACCEPT_TIMEOUT", "CURLE_FTP_WEIRD_PASV_REPLY",
    "CURLE_FTP_WEIRD_227_FORMAT", "CURLE_FTP_CANT_GET_HOST", "CURLE_HTTP2", "CURLE_FTP_COULDNT_SET_TYPE",
    "CURLE_PARTIAL_FILE", "CURLE_FTP_COULDNT_RETR_FILE", "CURLE_OBSOLETE20", "CURLE_QUOTE_ERROR",
    "CURLE_HTTP_RETURNED_ERROR", "CURLE_WRITE_ERROR", "CURLE_OBSOLETE24", "CURLE_UPLOAD_FAILED",
    "CURLE_READ_ERROR", "CURLE_OUT_OF_MEMORY", "CURLE_OPERATION_TIMEDOUT", "CURLE_OBSOLETE29",
    "CURLE_FTP_PORT_FAILED", "CURLE_FTP_COULDNT_USE_REST", "CURLE_OBSOLETE32", "CURLE_RANGE_ERROR",
    "CURLE_HTTP_POST_ERROR", "CURLE_SSL_CONNECT_ERROR", "CURLE_BAD_DOWNLOAD_RESUME",
    "CURLE_FILE_COULDNT_READ_FILE", "CURLE_LDAP_CANNOT_BIND", "CURLE_LDAP_SEARCH_FAILED", "CURLE_OBSOLETE40",
    "CURLE_FUNCTION_NOT_FOUND", "CURLE_ABORTED_BY_CALLBACK", "CURLE_BAD_FUNCTION_ARGUMENT", "CURLE_OBSOLETE44",
    "CURLE_INTERFACE_FAILED", "CURLE_OBSOLETE46", "CURLE_TOO_MANY_REDIRECTS", "CURLE_UNKNOWN_OPTION",
    "CURLE_SETOPT_OPTION_SYNTAX", "CURLE_OBSOLETE50", "CURLE_OBSOLETE51", "CURLE_GOT_NOTHING",
    "CURLE_SSL_ENGINE_NOTFOUND", "CURLE_SSL_ENGINE_SETFAILED", "CURLE_SEND_ERROR", "CURLE_RECV_ERROR",
    "CURLE_OBSOLETE57", "CURLE_SSL_CERTPROBLEM", "CURLE_SSL_CIPHER", "CURLE_PEER_FAILED_VERIFICATION",
    "CURLE_BAD_CONTENT_ENCODING", "CURLE_OBSOLETE62", "CURLE_FILESIZE_EXCEEDED", "CURLE_USE_SSL_FAILED",
    "CURLE_SEND_FAIL_REWIND", "CURLE_SSL_ENGINE_INITFAILED", "CURLE_LOGIN_DENIED", "CURLE_TFTP_NOTFOUND",
    "CURLE_TFTP_PERM", "CURLE_REMOTE_DISK_FULL", "CURLE_TFTP_ILLEGAL", "CURLE_TFTP_UNKNOWNID",
    "CURLE_REMOTE_FILE_EXISTS", "CURLE_TFTP_NOSUCHUSER", "CURLE_OBSOLETE75", "CURLE_OBSOLETE76",
    "CURLE_SSL_CACERT_BADFILE", "CURLE_REMOTE_FILE_NOT_FOUND", "CURLE_SSH", "CURLE_SSL_SHUTDOWN_FAILED",
    "CURLE_AGAIN", "CURLE_SSL_CRL_BADFILE", "CURLE_SSL_ISSUER_ERROR", "CURLE_FTP_PRET_FAILED",
    "CURLE_RTSP_CSEQ_ERROR", "CURLE_RTSP_SESSION_ERROR", "CURLE_FTP_BAD_FILE_LIST", "CURLE_CHUNK_FAILED",
    "CURLE_NO_CONNECTION_AVAILABLE", "CURLE_SSL_PINNEDPUBKEYNOTMATCH", "CURLE_SSL_INVALIDCERTSTATUS",
    "CURLE_HTTP2_STREAM", "CURLE_RECURSIVE_API_CALL", "CURLE_AUTH_ERROR", "CURLE_HTTP3",
    "CURLE_QUIC_CONNECT_ERROR", "CURLE_PROXY", "CURLE_SSL_CLIENTCERT", "CURLE_UNRECOVERABLE_POLL", "CURL_LAST"};
// Breaks the build when libcurl's headers define a different number of codes. It checks the count
// alone, so a swapped pair of names would go unnoticed.
static_assert(std::size(names) == CURL_LAST + 1);

void warn(const Text& text) { log::Entry(log::Severity::Warning).write(text); }

bool has_line_break(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// The first field that would break the header block, or null.
const char* broken_header_field(const Smtp_parameters& p) {
    // Absent optional fields become null pointers, which the loop passes over. The pointers refer
    // into p, so nothing is copied.
    const std::pair<const char*, const std::string*> fields[] = {
        {"sender address", &p.from_adress},
        {"sender name", &p.from_name},
        {"recipient address", &p.to_adress},
        {"subject", p.subject ? &*p.subject : nullptr},
        {"copy address", p.cc_adress ? &*p.cc_adress : nullptr},
        {"copy name", p.cc_name ? &*p.cc_name : nullptr},
    };
    // Table order decides which field is named: with a line break in both the sender name and the
    // subject, the sender name is reported.
    for (const auto& [name, value] : fields)
        if (value && has_line_break(*value)) return name;
    return nullptr;
}

// The verbose trace, with the login exchange masked: from an AUTH command
// until the server's verdict every line the client sends may carry the
// password (AUTH PLAIN inline, AUTH LOGIN as answers to 334).
struct Trace {
    // Lives across callback calls, since a login can span several client lines and server replies.
    bool in_login = false;
};

// Called by libcurl for each piece of trace data. An AUTH LOGIN runs like this: the AUTH line sets
// in_login, each 334 reply leaves it set so the answers print as masked, and the final 235 or an
// error reply clears it.
int trace(CURL*, curl_infotype type, char* data, std::size_t size, void* user) {
    auto& state = *static_cast<Trace*>(user);
    // The data is not zero-terminated, hence the view with a length here and the precision in the
    // prints below.
    const std::string_view text(data, size);
    switch (type) {
    case CURLINFO_TEXT:
        std::fprintf(stderr, "* %.*s", static_cast<int>(size), data);
        break;
    case CURLINFO_HEADER_IN:
        // 334 means the server is waiting for another login answer, so the next client line must
        // still be masked.
        if (!text.starts_with("334")) state.in_login = false;
        std::fprintf(stderr, "< %.*s", static_cast<int>(size), data);
        break;
    case CURLINFO_HEADER_OUT:
        if (text.size() >= 5 && (text.substr(0, 5) == "AUTH " || text.substr(0, 5) == "auth ")) {
            state.in_login = true;
            std::fprintf(stderr, "> AUTH [masked]\n");
        } else if (state.in_login) {
            std::fprintf(stderr, "> [masked]\n");
        } else {
            std::fprintf(stderr, "> %.*s", static_cast<int>(size), data);
        }
        break;
    // Message bodies and raw TLS data are left out of the trace.
    default:
        break;
    }
    // libcurl requires the debug callback to return 0.
    return 0;
}

CURLcode transfer(const Smtp_parameters& p) {
    if (const char* field = broken_header_field(p)) {
        warn(format(Text::format("E-mail not sent: the %s holds a line break."), field));
        return CURLE_BAD_FUNCTION_ARGUMENT;
    }
    // Only a warning: the transfer goes on. Modes 2 and 3 make libcurl fail instead of continuing
    // without TLS, so they need none.
    if ((p.ssl == 0 || p.ssl == 1) && !p.password.empty())
        warn(format(Text::format("E-mail login may be sent without TLS (ssl %s)."), std::to_string(p.ssl)));

    const Easy easy(curl_easy_init());
    if (!easy) {
        log::Entry(log::Severity::Error).write("Cannot create an e-mail transfer.");
        return CURLE_FAILED_INIT;
    }
    CURL* const h = easy.get();
    CURLcode code = CURLE_OK;
    // Keeps the first failure and skips the remaining options, so one look at code after a run of
    // calls is enough.
    const auto set = [&](CURLoption option, auto value) {
        if (code == CURLE_OK) code = curl_easy_setopt(h, option, value);
    };

    Trace trace_state;
    if (p.verbose) {
        set(CURLOPT_DEBUGFUNCTION, &trace);
        set(CURLOPT_DEBUGDATA, &trace_state);
        set(CURLOPT_VERBOSE, 1L);
    }
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_MAIL_FROM, p.from_adress.c_str());
    set(CURLOPT_URL, p.url.c_str());
    set(CURLOPT_USERNAME, p.user.c_str());
    set(CURLOPT_PASSWORD, p.password.c_str());
    set(CURLOPT_USE_SSL, static_cast<long>(p.ssl));
    // Without a bundle of its own, the transfer uses libcurl's default certificate authorities.
    if (p.ca_cert) set(CURLOPT_CAINFO, p.ca_cert->c_str());
    if (code != CURLE_OK) return code;

    // Grows a list by one copied line. On failure the old list is unchanged and still owned by the
    // caller's pointer.
    const auto append = [](Slist& list, const std::string& line) {
        curl_slist* grown = curl_slist_append(list.get(), line.c_str());
        if (!grown) return false;
        // The append returns the head of the list, which is the same pointer once the list has an
        // entry. Calling reset without this release would free the list just grown.
        list.release();
        list.reset(grown);
        return true;
    };
    Slist recipients;
    Slist headers;
    // Recipients make up the SMTP envelope and decide delivery, while the headers are merely what
    // the reader sees. A copy address therefore has to go into both lists.
    bool appended = append(recipients, p.to_adress);
    if (p.cc_adress) appended = appended && append(recipients, *p.cc_adress);
    appended = appended && append(headers, "To: " + p.to_adress);
    appended = appended && append(headers, "From: " + p.from_adress + " (" + p.from_name + ")");
    if (p.subject) appended = appended && append(headers, "Subject: " + *p.subject);
    if (p.cc_adress)
        appended = appended && append(headers, "Cc: " + *p.cc_adress + (p.cc_name ? " (" + *p.cc_name + ")" : ""));
    // libcurl keeps pointers to these two lists rather than copies, so they must stay alive until
    // the transfer has been performed.
    if (!appended) return CURLE_OUT_OF_MEMORY;
    set(CURLOPT_MAIL_RCPT, recipients.get());
    set(CURLOPT_HTTPHEADER, headers.get());

    const Mime mime(curl_mime_init(h));
    // The tree has two levels: the outer container holds the alternative as its first part and the
    // attachments as siblings after it.
    Mime alternative(curl_mime_init(h));
    if (!mime || !alternative) return CURLE_OUT_OF_MEMORY;
    // Also keeps the first failure, but unlike set it cannot skip work: the library call is its
    // argument and has already run.
    const auto check = [&](CURLcode result) {
        if (code == CURLE_OK) code = result;
    };
    if (p.inline_html) {
        curl_mimepart* part = curl_mime_addpart(alternative.get());
        if (!part) return CURLE_OUT_OF_MEMORY;
        // The explicit size keeps any zero bytes in the text, and libcurl takes its own copy.
        check(curl_mime_data(part, p.inline_html->data(), p.inline_html->size()));
        check(curl_mime_type(part, "text/html"));
    }
    if (p.inline_text) {
        curl_mimepart* part = curl_mime_addpart(alternative.get());
        if (!part) return CURLE_OUT_OF_MEMORY;
        check(curl_mime_data(part, p.inline_text->data(), p.inline_text->size()));
    }
    curl_mimepart* inline_part = curl_mime_addpart(mime.get());
    if (!inline_part) return CURLE_OUT_OF_MEMORY;
    // A successful call passes ownership of the alternative to the part, so the release has to
    // wait until the result has been checked.
    check(curl_mime_subparts(inline_part, alternative.get()));
    if (code != CURLE_OK) return code;
    alternative.release(); // the part owns it now
    check(curl_mime_type(inline_part, "multipart/alternative"));
    Slist inline_headers;
    if (!append(inline_headers, "Content-Disposition: inline")) return CURLE_OUT_OF_MEMORY;
    // The last argument, 1, makes the part the owner of the list; the release below keeps it from
    // being freed a second time.
    check(curl_mime_headers(inline_part, inline_headers.get(), 1));
    if (code != CURLE_OK) return code;
    inline_headers.release();

    for (const auto& attachment : p.attachments) {
        curl_mimepart* part = curl_mime_addpart(mime.get());
        if (!part) return CURLE_OUT_OF_MEMORY;
        // Stores the path, not the content: the file is read while the message is being sent, so
        // it must still exist then.
        check(curl_mime_filedata(part, attachment.path.c_str()));
        check(curl_mime_type(part, attachment.mime_type.c_str()));
        // Base64 turns arbitrary bytes into short ASCII lines that mail servers can carry.
        check(curl_mime_encoder(part, "base64"));
    }
    set(CURLOPT_MIMEPOST, mime.get());
    if (code != CURLE_OK) return code;

    code = curl_easy_perform(h);
    // Printed whether or not verbose is set.
    if (code != CURLE_OK) std::fprintf(stderr, "curl_easy_perform() failed: %s\n", curl_easy_strerror(code));
    return code;
}

} // namespace

Smtp_sender::Smtp_sender() {
    static std::once_flag once;
    // The global set-up must not run twice at once; constructors racing on other threads wait here
    // until the first has finished it.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

Smtp_sender::~Smtp_sender() = default;

CURLcode Smtp_sender::send(const Smtp_parameters& parameters) {
    // The handle, lists and MIME tree are already gone when completed is emitted.
    const CURLcode code = transfer(parameters);
    completed(code);
    return code;
}

std::string result_name(int code) {
    // Guards the table index: -1 and 101 end here, while 100 still finds the last entry.
    if (code < 0 || code > CURL_LAST) return "big trouble";
    return names[code];
}

} // namespace tavin::ext::curl
