#pragma once
// tavin::ext::curl::Smtp_sender: composes one MIME message (an inline
// HTML/plain alternative and base64 attachments) and submits it over SMTP.
//
// A send refuses addresses, names and a subject holding a line break (they
// would add header lines of their own) with CURLE_BAD_FUNCTION_ARGUMENT.
// With `verbose` the transfer is traced on the error stream with the login
// exchange masked. Thread-safe: sends may run at the same time.

#include <curl/curl.h>

#include <string>

#include "tavin/core/signal.h"
#include "tavin/ext/curl/smtp_parameters.h"

namespace tavin::ext::curl {

class Smtp_sender {
public:
    Smtp_sender();
    ~Smtp_sender();
    Smtp_sender(const Smtp_sender&) = delete;
    Smtp_sender& operator=(const Smtp_sender&) = delete;

    // Sends synchronously, emits `completed` with the result and returns it.
    CURLcode send(const Smtp_parameters& parameters);

    Signal<void(CURLcode)> completed;
};

// The enumerator name of a result code of the linked libcurl (7.88):
// "CURLE_OK" … "CURLE_UNRECOVERABLE_POLL", 100 "CURL_LAST", any other
// value "big trouble".
std::string result_name(int code);

} // namespace tavin::ext::curl
