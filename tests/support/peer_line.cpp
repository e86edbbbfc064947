/*
 * Splits a line at whitespace; later words without an equals sign are skipped, a value may itself
 * contain one, and a repeated key keeps its last value.
 */
#include "support/peer_line.h"

#include <sstream>

namespace tavin::test {

Peer_line parse_peer_line(const std::string& line) {
    Peer_line result;
    std::istringstream words(line);
    std::string word;
    words >> result["kind"];
    while (words >> word) {
        const auto equals = word.find('=');
        if (equals == std::string::npos) continue;
        result[word.substr(0, equals)] = word.substr(equals + 1);
    }
    return result;
}

} // namespace tavin::test
