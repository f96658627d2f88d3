#pragma once
// What the local daemon writes to "local-pairing.json" in its data folder so that this user's app
// can find and admit itself: the host's name and key, its loopback port, the local token, its pid.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <QString>

#include "MGKit/Client/HostRecord.hpp"

namespace mgdesktop {

struct LocalPairing {
    std::string hostId;
    std::string hostName;
    std::string hostKey;
    int port = 0;
    std::string token;
    std::int32_t pid = 0;

    // Every key is required and typed; a port outside 1..65535 or a pid below 1 does not read.
    static std::optional<LocalPairing> parse(std::string_view text);
    // The file, trusted only when it is a regular file owned by this user that neither group nor
    // others may write: anyone else could point the app at a daemon of their own.
    static std::optional<LocalPairing> read(const QString& path);

    // The host record "local" at ws://127.0.0.1:<port>.
    mgkit::HostRecord record() const;

    friend bool operator==(const LocalPairing&, const LocalPairing&) = default;
};

} // namespace mgdesktop
