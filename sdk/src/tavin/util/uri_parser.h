#pragma once
// util::Uri_parser splits a URI into scheme, authority, host, port, path,
// query and fragment, and the query into a map of keys and values. It
// serves network endpoints ("tcp://*:12345", "com://..."), address-valued
// program options and the resource URIs that name data sources.
//
// The parts are those of the regular expression
//   (([^:/?#]+):)?(//(((([^:/?#]*)\:?([^:/?#]*))@)?([^:/?#]*)(\:(\d+))?))?([^?#]*)(\?([^#]*))?(#(.*))?
// matched against the whole text (groups 2, 4, 9, 11, 12, 14, 16). The
// matcher is written by hand: it runs in linear time with bounded stack, so
// a huge URI from a peer cannot exhaust the stack. A text that does not
// match (a line break inside the fragment) gives empty parts.
//
// The query "k1=v1&k2=v2" maps each key to its value, both kept escaped as
// in the URI; the first occurrence of a key wins. Inside a query the four
// characters "#", "%", "&" and "=" are written as "%23", "%25", "%26" and
// "%3D" where they are data.
//
// A plain value; not locked.

#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>

namespace tavin::util {

class Uri_parser {
public:
    Uri_parser() = default;
    // Stores and parses the text. A malformed query throws
    // Validation_exception "Invalid uri-query '%s'.".
    explicit Uri_parser(std::string text);

    // Replaces the text and parses it again. On a throw (as the
    // constructor) the parser keeps its former text and parts.
    void assign(std::string text);

    const std::string& text() const noexcept { return text_; }
    std::string scheme() const { return scheme_; }
    std::string authority() const { return authority_; }
    std::string host() const { return host_; }
    std::string port() const { return port_; }
    std::string path() const { return path_; }
    std::string query() const { return query_; }
    std::string fragment() const { return fragment_; }

    // Keys and values as they stand in the URI (still escaped), ordered
    // byte-wise.
    const std::map<std::string, std::string>& query_map() const noexcept { return query_map_; }

    // The unescaped value of the (unescaped) key, or nothing when absent.
    std::optional<std::string> query_value(const std::string& key) const;

private:
    std::string text_;
    std::string scheme_;
    std::string authority_;
    std::string host_;
    std::string port_;
    std::string path_;
    std::string query_;
    std::string fragment_;
    std::map<std::string, std::string> query_map_;
};

// Reads one whitespace-delimited word and parses it; writes the text.
std::istream& operator>>(std::istream& in, Uri_parser& uri);
std::ostream& operator<<(std::ostream& out, const Uri_parser& uri);

// Replaces "#", "%", "&" and "=" by "%" and their two-character code.
std::string escape_uri_component(const std::string& text);
// The reverse; any other code after a "%" throws Validation_exception
// "Invalid escaped string '%s'." with the whole input.
std::string unescape_uri_component(const std::string& text);

// scheme "://" host ":" port
std::string make_uri(const std::string& scheme, const std::string& host, const std::string& port);
std::string make_uri(const std::string& scheme, const std::string& host, std::uint32_t port);

} // namespace tavin::util
