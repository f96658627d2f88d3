/*
 * Reads URL parts with libcurl's URL parser and throws for a scheme that is not https. https_get
 * checks the first URL itself and passes https_redirects to the HTTP client as the rule for later
 * hops; both checks get the scheme from url_part.
 */
#include "mgd/agents/install/redirects.hpp"

#include <curl/curl.h>

#include <memory>
#include <stdexcept>

namespace mgd::agents::install {

namespace {

struct UrlFree {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

} // namespace

std::string url_part(std::string_view url, int part) {
    std::unique_ptr<CURLU, UrlFree> u(curl_url());
    if (!u)
        throw std::runtime_error("out of memory");
    std::string text(url);
    // With flags 0, a URL without a scheme, such as example.com/a, is an error rather than being
    // given a guessed one.
    if (auto rc = curl_url_set(u.get(), CURLUPART_URL, text.c_str(), 0); rc != CURLUE_OK)
        throw std::runtime_error("invalid URL " + text + ": " + curl_url_strerror(rc));
    char* raw = nullptr;
    if (curl_url_get(u.get(), static_cast<CURLUPart>(part), &raw, 0) != CURLUE_OK || !raw)
        return {};
    std::string value = raw;
    curl_free(raw);
    return value;
}

void require_https(std::string_view url) {
    if (url_part(url, CURLUPART_SCHEME) != "https")
        throw std::runtime_error(std::string(https_only));
}

void https_redirects(std::string_view next, const std::vector<std::string>& requested) {
    std::string scheme;
    // A target that does not parse fails with https_only here, while require_https lets the
    // parser's message through.
    try {
        scheme = url_part(next, CURLUPART_SCHEME);
    } catch (const std::exception&) {
        throw std::runtime_error(std::string(https_only));
    }
    if (scheme != "https")
        throw std::runtime_error(std::string(https_only));
    // Ten earlier URLs pass, eleven throw.
    if (requested.size() > max_redirects)
        throw std::runtime_error(std::string(too_many_redirects));
}

updates::http::Response https_get(std::string_view url, std::chrono::milliseconds limit, const updates::http::Body& body) {
    require_https(url);
    static const updates::http::RedirectRule rule = https_redirects;
    return updates::http::get(url, limit, body, rule);
}

} // namespace mgd::agents::install
