#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace mg_crypto {

using Bytes = std::vector<std::uint8_t>;

// X25519 keys, shared secrets, symmetric keys and SHA-256 digests are all 32 bytes.
using Bytes32 = std::array<std::uint8_t, 32>;
using PublicKey = Bytes32;

} // namespace mg_crypto
