#pragma once
// The one TLS client context of the process: the system's root certificates, plus the extra CA
// bundle named by MG_CA_FILE (private relays, tests), peers always verified.

#include <boost/asio/ssl/context.hpp>

namespace mg_client {

// Built on first use. Throws std::runtime_error when MG_CA_FILE names a file that cannot be read
// as PEM certificates.
boost::asio::ssl::context& tls_context();

} // namespace mg_client
