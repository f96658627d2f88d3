#pragma once
// The host's lasting X25519 key pair ("host.key"), its host id and its name.

#include <filesystem>
#include <string>

#include <mg_crypto/keys.hpp>

namespace mgd::core::identity {

struct Identity {
    mg_crypto::KeyPair keys;
    std::string host_id;   // 16 lower-case hex digits
    std::string host_name; // $MG_HOST_NAME, else `hostname -s`, else "mg-host"

    // Reads the 32-byte key file, or creates one (0600, written to a temporary file, synced and
    // linked into place, so an existing key is never replaced). Throws on any other failure:
    // "host key {path} is not 32 bytes" for a file of the wrong size.
    static Identity load_or_create(const std::filesystem::path& key_file);
};

// $MG_HOST_NAME when set and UTF-8, else the trimmed output of `hostname -s`, else "mg-host".
std::string host_name();

} // namespace mgd::core::identity
