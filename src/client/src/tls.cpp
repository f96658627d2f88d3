/*
 * Builds the shared TLS context once, in a static initialiser. The extra file adds to the default
 * roots, and an unset or empty MG_CA_FILE is skipped. After a throw the next call tries again.
 */
#include "mg_client/tls.hpp"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace mg_client {

namespace ssl = boost::asio::ssl;

ssl::context& tls_context() {
    static ssl::context ctx = [] {
        ssl::context c(ssl::context::tls_client);
        c.set_default_verify_paths();
        if (const char* extra = std::getenv("MG_CA_FILE"); extra && *extra) {
            boost::system::error_code ec;
            c.load_verify_file(extra, ec);
            if (ec) throw std::runtime_error("cannot load MG_CA_FILE " + std::string(extra) + ": " + ec.message());
        }
        c.set_verify_mode(ssl::verify_peer);
        return c;
    }();
    return ctx;
}

} // namespace mg_client
