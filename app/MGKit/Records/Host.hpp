#pragma once
// The app's side of the host's info, settings and self-update state: the symbol of a host kind,
// whether an update is under way, and the words of the host-update rows.

#include <cstdint>
#include <optional>

#include <QString>

#include "mg_proto/domain/host.hpp"
#include "mg_proto/domain/host_settings.hpp"
#include "mg_proto/domain/update.hpp"

namespace mgkit {

using mg_proto::domain::AvailableHostUpdate;
using mg_proto::domain::HostInfo;
using mg_proto::domain::HostKind;
using mg_proto::domain::HostSettings;
using mg_proto::domain::HostUpdate;
using mg_proto::domain::HostUpdatePhase;
using mg_proto::domain::InstallKind;

inline constexpr std::int64_t defaultMaxAwakeAgents = 10;
inline constexpr std::int64_t defaultSleepAfterSecs = 1800;

// The symbol image shown for the host.
QString symbol(HostKind kind);

// Checking, downloading, installing, waiting for agents or restarting.
bool isBusy(const HostUpdate& update);

namespace HostUpdateText {
inline const QString section = QStringLiteral("Updates");
inline const QString searchTitle = QStringLiteral("Host updates");
inline const QString update = QStringLiteral("Update");
inline const QString checkForUpdates = QStringLiteral("Check for Updates");
inline const QString checkAutomatically = QStringLiteral("Check for updates automatically");
inline const QString downloading = QStringLiteral("Downloading\u2026");
inline const QString installing = QStringLiteral("Installing\u2026");
inline const QString waitingForAgents = QStringLiteral("Restarts when no agent is busy");
inline const QString restarting = QStringLiteral("Restarting\u2026");
inline const QString symbol = QStringLiteral("arrow.down.circle");

QString version(const QString& version);
QString available(const AvailableHostUpdate& update);
// "1.2 MB of 3.4 MB".
QString downloaded(const HostUpdate& update);
QString install(InstallKind kind);
// The progress words of a phase that shows progress; none for idle, checking and failed.
std::optional<QString> progress(HostUpdatePhase phase);
} // namespace HostUpdateText

// A byte count in the file-size style, with decimal units ("1.2 MB").
QString fileSize(std::uint64_t bytes);

} // namespace mgkit
