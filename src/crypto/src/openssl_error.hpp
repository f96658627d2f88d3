#pragma once

#include <openssl/err.h>

#include <stdexcept>
#include <string>

namespace mg_crypto::detail {

// For OpenSSL failures that only the library itself can cause (allocation, a missing
// algorithm): the thread's error queue is dropped so it does not grow.
[[noreturn]] inline void throw_openssl(const char* what) {
    ERR_clear_error();
    throw std::runtime_error(std::string("OpenSSL: ") + what + " failed");
}

} // namespace mg_crypto::detail
