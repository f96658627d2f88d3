/*
 * Holds the rules for updating the host: which installs may update themselves, whether a manifest
 * offers a newer version, which file belongs to a platform and whether a digest agrees. Malformed
 * versions and unusable manifest entries are reported as UpdateError.
 */
#include "mg_proto/domain/update.hpp"

#include <array>
#include <charconv>

namespace mg_proto::domain {

std::string_view display_name(HostUpdatePhase phase) {
    // Indexed by the enum's value: a new phase needs its name at the same position.
    static constexpr std::array<std::string_view, 7> names = {
        "Idle", "Checking", "Downloading", "Installing", "WaitingForAgents", "Restarting", "Failed"};
    return names[static_cast<std::size_t>(phase)];
}

std::string update_busy_message(HostUpdatePhase phase) {
    return "The host update is busy (" + std::string(display_name(phase)) + ")";
}

// An empty result means the install may be updated from here, which holds for Tarball alone.
std::optional<std::string_view> install_refusal(InstallKind kind) {
    switch (kind) {
    case InstallKind::MacApp: return "This host is updated with the Mac app";
    case InstallKind::External: return "This host is updated by whoever installed it";
    case InstallKind::Tarball: break;
    }
    return std::nullopt;
}

HostReleaseManifest read_release_manifest(std::string_view body) { return json::from_text<HostReleaseManifest>(body); }

std::string_view release_platform_key() {
#if defined(__APPLE__)
#define MG_RELEASE_OS "macos"
#elif defined(__linux__)
#define MG_RELEASE_OS "linux"
#else
#error "no release platform key for this operating system"
#endif
#if defined(__aarch64__) || defined(__arm64__)
#define MG_RELEASE_ARCH "aarch64"
#elif defined(__x86_64__)
#define MG_RELEASE_ARCH "x86_64"
#else
#error "no release platform key for this processor"
#endif
    // Adjacent literals join at compile time, for example to "linux-x86_64". The result is a key
    // for the manifest's files map.
    return MG_RELEASE_OS "-" MG_RELEASE_ARCH;
#undef MG_RELEASE_OS
#undef MG_RELEASE_ARCH
}

// Splits a dotted version into numbers and drops trailing zeros, so "1.10.0" gives {1, 10} and
// equals "1.10", while "0" gives an empty list. An empty part, as in "1..2" or "1.", throws, and
// so does a number beyond 64 bits.
std::vector<std::uint64_t> version_parts(std::string_view version) {
    std::vector<std::uint64_t> parts;
    std::string_view rest = version;
    while (true) {
        auto dot = rest.find('.');
        // Without a dot, npos makes substr take all that is left, which is the last part.
        std::string_view part = rest.substr(0, dot);
        std::uint64_t n = 0;
        auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), n);
        // Decimal digits only: no sign, no white space, nothing after the number.
        if (part.empty() || ec != std::errc() || end != part.data() + part.size())
            throw UpdateError("Invalid version " + std::string(version));
        parts.push_back(n);
        if (dot == std::string_view::npos) break;
        rest.remove_prefix(dot + 1);
    }
    while (!parts.empty() && parts.back() == 0) parts.pop_back();
    return parts;
}

// Parts compare as numbers, so 1.10 is newer than 1.9, which plain text order would reverse.
std::strong_ordering compare_versions(std::string_view a, std::string_view b) {
    auto pa = version_parts(a);
    auto pb = version_parts(b);
    // Lexicographic: first difference decides, a prefix is older.
    return pa <=> pb;
}

// An equal version is not newer. A malformed version on either side throws.
bool offers_newer(const HostReleaseManifest& manifest, std::string_view own_version) {
    return compare_versions(manifest.version, own_version) == std::strong_ordering::greater;
}

// Accepts a single path component, so joining the name to a directory cannot lead out of it.
bool is_plain_file_name(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

HostReleaseFile release_file(const HostReleaseManifest& manifest, std::string_view platform) {
    auto it = manifest.files.find(std::string(platform));
    if (it == manifest.files.end())
        throw UpdateError("Release " + manifest.version + " has no host for " + std::string(platform));
    // The name comes from the manifest and is checked before the entry is handed out.
    if (!is_plain_file_name(it->second.file)) {
        std::string quoted;
        json::write_string(quoted, it->second.file);
        throw UpdateError("Release " + manifest.version + " names the file " + quoted + " for " +
                          std::string(platform) + ", which is not a plain file name");
    }
    return it->second;
}

// Only the manifest's digest is folded to lower case; the other must already be lower case. The
// length check keeps the index in range for both.
bool sha256_matches(std::string_view manifest_digest, std::string_view lower_hex_digest) {
    if (manifest_digest.size() != lower_hex_digest.size()) return false;
    for (std::size_t i = 0; i < manifest_digest.size(); ++i) {
        char c = manifest_digest[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower_hex_digest[i]) return false;
    }
    return true;
}

} // namespace mg_proto::domain
