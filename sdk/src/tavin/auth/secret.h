#pragma once
// tavin::auth::Secret: a text that must stay confidential (a password or an
// access code). It is held as plain text in memory; code that logs or
// reports values must never print it.

#include <string>

namespace tavin::auth {

class Secret {
public:
    Secret() = default;
    explicit Secret(std::string text) : text_(std::move(text)) {}

    const std::string& text() const noexcept { return text_; }

    friend bool operator==(const Secret&, const Secret&) = default;

private:
    std::string text_;
};

} // namespace tavin::auth
