#pragma once
// GET over HTTPS with libcurl. Plain HTTP is allowed only to loopback addresses unless the caller
// gives its own redirect rule; redirects are followed here, hop by hop, each target checked.
// Certificates are checked against the system's CAs and, when MG_CA_FILE names a PEM bundle, also
// against those (for a mirror with its own CA).

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace mgd::updates::http {

inline constexpr int max_redirects = 10;

// A URL or redirect target the updater will not fetch.
class Refused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws Refused unless `url` is https://, or http:// to a literal loopback address.
void check_url(std::string_view url);
bool allowed_url(std::string_view url);

// What the body of a successful response goes to. Either may throw to end the transfer; the
// error then comes out of get().
struct Body {
    // Once, before the first chunk, with the declared Content-Length when there is one.
    std::function<void(std::optional<std::uint64_t>)> declared;
    std::function<void(std::string_view)> chunk;
};

struct Response {
    long status = 0;
    std::string url; // after redirects
    bool success() const { return status >= 200 && status < 300; }
};

// Decides on one redirect: `next` is its target, `requested` the URLs fetched so far in this
// request (the first one first). Throws to refuse it; get() then fails with its own redirect
// error, the rule's error nested in it.
using RedirectRule = std::function<void(std::string_view next, const std::vector<std::string>& requested)>;

// Fetches `url` within `limit` (all hops together). The body reaches `body` only for a 2xx
// answer; any other final status is returned without its body. Throws Refused, or
// std::runtime_error for a failed connection, a time-out or too many redirects.
// With `rule`, redirects are followed as it decides instead of by check_url and max_redirects.
Response get(std::string_view url, std::chrono::milliseconds limit, const Body& body, const RedirectRule& rule = {});

// The environment variable naming an extra CA bundle to trust.
inline constexpr std::string_view ca_file_variable = "MG_CA_FILE";

// "HTTP status 500 for url (https://...)".
std::string status_error(const Response& response);

} // namespace mgd::updates::http
