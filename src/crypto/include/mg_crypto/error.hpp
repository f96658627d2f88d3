#pragma once

#include <stdexcept>

namespace mg_crypto {

class CryptoError : public std::runtime_error {
public:
    enum class Kind {
        NonContributory, // a key agreement gave the all-zero secret
        Authentication,  // a sealed frame did not verify
    };

    explicit CryptoError(Kind kind);

    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

} // namespace mg_crypto
