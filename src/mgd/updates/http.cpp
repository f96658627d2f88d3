/*
 * Fetches a URL with libcurl, one easy handle per hop, and keeps every redirect decision in this
 * code. get() has checked_url() parse and judge the address, runs the transfer, and either returns
 * the final answer or repeats with the redirect's target. During a transfer on_data() passes a 2xx
 * body to the caller's callbacks and stops the others. A Transfer on the stack carries the status
 * and any callback exception back to get(). One deadline covers all hops.
 */
#include "mgd/updates/http.hpp"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/ip/address_v6.hpp>

#include "mgd/core/options.hpp"

namespace mgd::updates::http {

namespace {

struct CurlUrlFree {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct CurlFree {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct CurlStringFree {
    void operator()(char* s) const { curl_free(s); }
};
using UrlHandle = std::unique_ptr<CURLU, CurlUrlFree>;
using CurlString = std::unique_ptr<char, CurlStringFree>;

void global_init() {
    static std::once_flag once;
    // A throw leaves the flag unset, so the next call tries again.
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            throw std::runtime_error("libcurl failed to initialise");
    });
}

std::string url_part(CURLU* u, CURLUPart part) {
    char* raw = nullptr;
    if (curl_url_get(u, part, &raw, 0) != CURLUE_OK || !raw)
        return {};
    // libcurl allocated the text, so it has to go back through curl_free, also if the copy below
    // throws.
    CurlString owned(raw);
    return std::string(raw);
}

bool is_loopback_host(std::string host) {
    // An IPv6 host comes from the URL parser in brackets, which make_address does not accept.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    boost::system::error_code ec;
    auto address = boost::asio::ip::make_address(host, ec);
    // A name is not an address, so even "localhost" is refused here: what it resolves to is not
    // known at this point.
    if (ec)
        return false;
    // An IPv4 address wrapped in IPv6 is unwrapped first, as the IPv6 test knows only ::1.
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        return boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, address.to_v6()).is_loopback();
    return address.is_loopback();
}

// The URL parsed once by libcurl's own parser, so what is checked is what is fetched.
UrlHandle checked_url(std::string_view url, std::string_view what) {
    UrlHandle u(curl_url());
    if (!u)
        throw std::runtime_error("out of memory");
    std::string text(url);
    // No flag asks libcurl to guess a scheme, so text without one is refused as invalid.
    if (curl_url_set(u.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK)
        throw Refused("refusing " + std::string(what) + " " + text + ": not a valid URL");
    auto scheme = url_part(u.get(), CURLUPART_SCHEME);
    auto host = url_part(u.get(), CURLUPART_HOST);
    if (scheme == "https" && !host.empty())
        return u;
    if (scheme == "http" && is_loopback_host(host))
        return u;
    throw Refused("refusing " + std::string(what) + " " + text +
                  ": only HTTPS is allowed (plain HTTP only to a loopback address)");
}

// Other 3xx codes, such as 304, are final answers for get().
bool is_redirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The state of one hop, shared with on_data() through a plain pointer; it must live until
// curl_easy_perform returns.
struct Transfer {
    CURL* curl = nullptr;
    const Body* body = nullptr;
    long status = 0;
    bool started = false;
    bool unwanted = false; // a body we do not read
    std::exception_ptr error;
};

long response_code(CURL* curl) {
    long code = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    return code;
}

size_t on_data(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    if (!t->started) {
        t->started = true;
        t->status = response_code(t->curl);
        if (t->status < 200 || t->status >= 300) {
            // Redirects and failures: their bodies are not ours to read.
            t->unwanted = true;
            // Taking fewer bytes than offered makes libcurl end with CURLE_WRITE_ERROR; `unwanted`
            // tells get() that this was intended.
            return 0;
        }
        curl_off_t length = -1;
        std::optional<std::uint64_t> declared;
        // libcurl gives -1 for an unknown length, which leaves `declared` empty.
        if (curl_easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0)
            declared = static_cast<std::uint64_t>(length);
        try {
            if (t->body->declared)
                t->body->declared(declared);
        } catch (...) {
            t->error = std::current_exception();
            return 0;
        }
    }
    try {
        t->body->chunk(std::string_view(data, n));
    } catch (...) {
        // An exception must not unwind through libcurl's C code, so it is kept here and rethrown
        // by get().
        t->error = std::current_exception();
        return 0;
    }
    return n;
}

// Adds the bundle named by MG_CA_FILE to the certificates libcurl already trusts.
CURLcode add_extra_ca(CURL*, void* ssl_ctx, void* file) {
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(ssl_ctx));
    // Loading adds to the store, so the existing CAs stay valid. A bundle that cannot be loaded
    // fails the connection instead of being ignored.
    if (!store || X509_STORE_load_locations(store, static_cast<const char*>(file), nullptr) != 1)
        return CURLE_SSL_CACERT_BADFILE;
    return CURLE_OK;
}

// An unset and an empty variable both mean no extra bundle.
std::optional<std::string> extra_ca_file() {
    const char* file = std::getenv(std::string(ca_file_variable).c_str());
    if (!file || !*file)
        return std::nullopt;
    return std::string(file);
}

} // namespace

bool allowed_url(std::string_view url) {
    try {
        checked_url(url, "the URL");
        // Only a refusal becomes false; other errors, such as running out of memory, still reach
        // the caller.
        return true;
    } catch (const Refused&) {
        return false;
    }
}

void check_url(std::string_view url) { checked_url(url, "the URL"); }

std::string status_error(const Response& response) {
    return "HTTP status " + std::to_string(response.status) + " for url (" + response.url + ")";
}

Response get(std::string_view start, std::chrono::milliseconds limit, const Body& body, const RedirectRule& rule) {
    global_init();
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const auto extra_ca = extra_ca_file();
    std::string url(start);
    UrlHandle target = checked_url(url, "the URL");
    std::vector<std::string> requested;
    const std::string agent = std::string("mgd/") + mgd::core::version;
    for (int hop = 0;; ++hop) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Also keeps 0 from reaching CURLOPT_TIMEOUT_MS, where it would mean no limit.
        if (left.count() <= 0)
            throw std::runtime_error("error sending request for url (" + url + "): operation timed out");
        std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
        if (!curl)
            throw std::runtime_error("libcurl could not start a transfer");
        char detail[CURL_ERROR_SIZE] = {};
        Transfer t;
        t.curl = curl.get();
        t.body = &body;
        CURL* c = curl.get();
        // libcurl uses this handle without copying it, so `target` may be replaced only after the
        // transfer.
        curl_easy_setopt(c, CURLOPT_CURLU, target.get());
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
        // If libcurl followed redirects itself, their targets would skip the checks below.
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
        // Keeps libcurl from using signals for time-outs, which does not suit a program with
        // several threads.
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        // Loopback never goes through a proxy.
        curl_easy_setopt(c, CURLOPT_NOPROXY, "127.0.0.0/8,::1,localhost");
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
        // At most 30 s of what is left: with 12 s left, connecting gets 12 s.
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::min<long long>(left.count(), 30000)));
        curl_easy_setopt(c, CURLOPT_USERAGENT, agent.c_str());
        curl_easy_setopt(c, CURLOPT_ERRORBUFFER, detail);
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &on_data);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
        if (extra_ca) {
            curl_easy_setopt(c, CURLOPT_SSL_CTX_FUNCTION, &add_extra_ca);
            // libcurl keeps only the pointer, so `extra_ca` lives outside the loop.
            curl_easy_setopt(c, CURLOPT_SSL_CTX_DATA, extra_ca->c_str());
        }
        requested.push_back(url);
        CURLcode rc = curl_easy_perform(c);
        // Checked first, as libcurl's own result would only be a general write error and hide the
        // callback's reason.
        if (t.error)
            std::rethrow_exception(t.error);
        if (rc != CURLE_OK && !(rc == CURLE_WRITE_ERROR && t.unwanted)) {
            std::string why = detail[0] ? detail : curl_easy_strerror(rc);
            throw std::runtime_error("error sending request for url (" + url + "): " + why);
        }
        // An answer without body data may never reach on_data(), so the handle is asked instead.
        long status = t.started ? t.status : response_code(c);
        if (!is_redirect(status))
            return Response{status, url};
        char* location = nullptr;
        // A redirect status without a target is returned as the final answer, and success() is
        // false for it.
        if (curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &location) != CURLE_OK || !location)
            return Response{status, url};
        // Copied because the text belongs to the handle, which is freed at the end of this pass.
        std::string next = location;
        // A rule replaces the hop count. Without one, hop 9 may still follow the tenth redirect,
        // while hop 10 gives 11 > 10 and throws.
        if (rule) {
            try {
                rule(next, requested);
            } catch (...) {
                std::throw_with_nested(std::runtime_error("error following redirect for url (" + url + ")"));
            }
        } else if (hop + 1 > max_redirects) {
            throw std::runtime_error("error following redirect for url (" + url + "): too many redirects");
        }
        // Every target passes the same check as the first URL, so an HTTPS start cannot lead to
        // plain HTTP outside loopback.
        target = checked_url(next, "the redirect to");
        url = std::move(next);
    }
}

} // namespace mgd::updates::http
