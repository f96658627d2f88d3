#pragma once

#include <string_view>

// Fixed byte strings mixed into the key schedule. Every program on the wire must use the same
// values, so they live here and nowhere else.
namespace mg_crypto::labels {

// First input of the handshake's salt hash.
inline constexpr std::string_view protocol_name = "MossyGecko/1";
// HKDF info of the key that seals client-to-host frames.
inline constexpr std::string_view client_to_host_info = "mg c2h frame key";
// HKDF info of the key that seals host-to-client frames.
inline constexpr std::string_view host_to_client_info = "mg h2c frame key";
// First input of the relay proof; must match what the relay service checks.
inline constexpr std::string_view relay_proof = "MossyGecko-relay-proof-1";

static_assert(protocol_name.size() == 12);
static_assert(client_to_host_info.size() == 16);
static_assert(host_to_client_info.size() == 16);
static_assert(relay_proof.size() == 24);

} // namespace mg_crypto::labels
