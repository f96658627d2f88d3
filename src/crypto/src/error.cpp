#include <mg_crypto/error.hpp>

namespace mg_crypto {
namespace {

const char* text_of(CryptoError::Kind kind) {
    switch (kind) {
    case CryptoError::Kind::NonContributory:
        return "peer key produced a non-contributory shared secret";
    case CryptoError::Kind::Authentication:
        return "frame failed authentication";
    }
    return "crypto error";
}

} // namespace

CryptoError::CryptoError(Kind kind) : std::runtime_error(text_of(kind)), kind_(kind) {}

} // namespace mg_crypto
