/*
 * Maps host kinds, update phases and install kinds to symbols and words, and formats byte counts
 * for the download row.
 */
#include "MGKit/Records/Host.hpp"

#include <QLocale>

#include "MGKit/Records/Coding.hpp"

namespace mgkit {

QString symbol(HostKind kind) {
    return kind == HostKind::Mac ? QStringLiteral("laptopcomputer") : QStringLiteral("server.rack");
}

bool isBusy(const HostUpdate& update) {
    switch (update.phase) {
    case HostUpdatePhase::Idle:
    case HostUpdatePhase::Failed: return false;
    // Idle and failed are the only quiet phases, so a phase added to the enum counts as busy until
    // it is listed above.
    default: return true;
    }
}

QString fileSize(std::uint64_t bytes) {
    // One decimal and steps of 1000: 1234567 bytes give "1.2 MB" under an English locale, and the
    // default locale decides the decimal sign.
    return QLocale().formattedDataSize(static_cast<qint64>(bytes), 1, QLocale::DataSizeSIFormat);
}

namespace HostUpdateText {

QString version(const QString& version) { return QStringLiteral("Version ") + version; }

QString available(const AvailableHostUpdate& update) { return QStringLiteral("Update available: ") + qs(update.version); }

QString downloaded(const HostUpdate& update) {
    return fileSize(update.downloaded) + QStringLiteral(" of ") + fileSize(update.downloadSize);
}

QString install(InstallKind kind) {
    switch (kind) {
    case InstallKind::MacApp: return QStringLiteral("Updated with the Mac app");
    case InstallKind::Tarball: return QStringLiteral("Updates itself");
    // Leaves the switch for the shared return below, which also covers a value outside the enum.
    case InstallKind::External: break;
    }
    return QStringLiteral("Updated by whoever installed it");
}

std::optional<QString> progress(HostUpdatePhase phase) {
    switch (phase) {
    case HostUpdatePhase::Downloading: return downloading;
    case HostUpdatePhase::Installing: return installing;
    case HostUpdatePhase::WaitingForAgents: return waitingForAgents;
    case HostUpdatePhase::Restarting: return restarting;
    // Checking lands here as well, so an update can be busy by isBusy and still have no progress
    // words.
    default: return std::nullopt;
    }
}

} // namespace HostUpdateText

} // namespace mgkit
