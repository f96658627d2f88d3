#pragma once
// The host's self-update state, and the release manifest ("host.json") the updater reads.

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "mg_proto/json.hpp"

namespace mg_proto::domain {

enum class InstallKind { MacApp, Tarball, External };
enum class HostUpdatePhase { Idle, Checking, Downloading, Installing, WaitingForAgents, Restarting, Failed };

} // namespace mg_proto::domain

MG_JSON_ENUM(mg_proto::domain::InstallKind, "macApp", "tarball", "external");
MG_JSON_ENUM(mg_proto::domain::HostUpdatePhase, "idle", "checking", "downloading", "installing", "waitingForAgents",
             "restarting", "failed");

namespace mg_proto::domain {

// "Idle", "Checking", ..., "WaitingForAgents": the phase as messages name it.
std::string_view display_name(HostUpdatePhase phase);

// "The host update is busy (Downloading)".
std::string update_busy_message(HostUpdatePhase phase);

// Why a host of this kind refuses to check or install itself; none for "tarball".
std::optional<std::string_view> install_refusal(InstallKind kind);

struct AvailableHostUpdate {
    std::string version;
    std::string published;

    static constexpr std::string_view json_name = "AvailableHostUpdate";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("version", &AvailableHostUpdate::version),
                          required("published", &AvailableHostUpdate::published)};
    }
    friend bool operator==(const AvailableHostUpdate&, const AvailableHostUpdate&) = default;
};

struct HostUpdate {
    InstallKind install = InstallKind::External;
    HostUpdatePhase phase = HostUpdatePhase::Idle;
    std::optional<AvailableHostUpdate> available;
    std::uint64_t downloaded = 0;
    std::uint64_t downloadSize = 0;
    std::optional<std::string> error;
    std::optional<std::int64_t> checkedAt;

    static constexpr std::string_view json_name = "HostUpdate";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("install", &HostUpdate::install),
                          required("phase", &HostUpdate::phase),
                          optional("available", &HostUpdate::available),
                          required("downloaded", &HostUpdate::downloaded),
                          required("downloadSize", &HostUpdate::downloadSize),
                          optional("error", &HostUpdate::error),
                          optional("checkedAt", &HostUpdate::checkedAt)};
    }

    // The state at start-up: idle, nothing found, nothing downloaded.
    static HostUpdate at_start(InstallKind kind) { return HostUpdate{kind, HostUpdatePhase::Idle, {}, 0, 0, {}, {}}; }

    friend bool operator==(const HostUpdate&, const HostUpdate&) = default;
};

// One downloadable host archive of a release.
struct HostReleaseFile {
    std::string file; // the archive's file name; the download is written under it
    std::string url;
    std::uint64_t size = 0;
    std::string sha256; // 64 hexadecimal digits, any case

    static constexpr std::string_view json_name = "HostReleaseFile";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("file", &HostReleaseFile::file), required("url", &HostReleaseFile::url),
                          required("size", &HostReleaseFile::size), required("sha256", &HostReleaseFile::sha256)};
    }
    friend bool operator==(const HostReleaseFile&, const HostReleaseFile&) = default;
};

struct HostReleaseManifest {
    std::string version;
    std::string published;
    std::map<std::string, HostReleaseFile> files; // by platform key; a repeated key keeps the later entry

    static constexpr std::string_view json_name = "HostReleaseManifest";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("version", &HostReleaseManifest::version),
                          required("published", &HostReleaseManifest::published),
                          required("files", &HostReleaseManifest::files)};
    }
    friend bool operator==(const HostReleaseManifest&, const HostReleaseManifest&) = default;
};

// A release check that cannot go on; what() is the message for the update state.
class UpdateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the downloaded manifest body: one JSON document, white space around it allowed.
HostReleaseManifest read_release_manifest(std::string_view body);

// The platform key of this build: "<os>-<arch>" ("macos-aarch64", "linux-x86_64", ...).
std::string_view release_platform_key();

// A version's dot-separated numbers with trailing zeros dropped ("1.0" and "1" are equal);
// throws UpdateError("Invalid version {}") for a part that is not an unsigned 64-bit number.
std::vector<std::uint64_t> version_parts(std::string_view version);
std::strong_ordering compare_versions(std::string_view a, std::string_view b);

// Whether the manifest offers a release strictly newer than `own_version`.
bool offers_newer(const HostReleaseManifest& manifest, std::string_view own_version);

// The archive of `platform` in the manifest; throws UpdateError "Release {} has no host for {}"
// when there is none, and refuses an entry whose file name is not a plain name.
HostReleaseFile release_file(const HostReleaseManifest& manifest, std::string_view platform);

// A plain file name: not empty, not "." or "..", no "/" and no NUL.
bool is_plain_file_name(std::string_view name);

// The SHA-256 text of the manifest matches a digest written in lower-case hex, ignoring case.
bool sha256_matches(std::string_view manifest_digest, std::string_view lower_hex_digest);

} // namespace mg_proto::domain
