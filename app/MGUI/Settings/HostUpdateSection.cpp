/*
 * Turns the update record in the host's info into texts, flags and progress values for display,
 * and passes the check and install requests to the host. The getters read the record afresh on
 * each call and fall back to empty, false or 0 until the info has arrived. Failures of a request
 * end up in the section's error through run, while hostError shows what the updater itself
 * reported.
 */
#include "MGUI/Settings/HostUpdateSection.hpp"

#include <algorithm>

#include "MGKit/Records/Coding.hpp"
#include "MGKit/Records/Host.hpp"

namespace mgui {

using mgkit::HostUpdatePhase;

namespace {
// Points into the host's own info record, so the getters use it within one call and do not store
// it.
const mgkit::HostUpdate* updateOf(const mgkit::HostModel* host) {
    return host && host->info() ? &host->info()->update : nullptr;
}
} // namespace

QString HostUpdateModel::title() const { return mgkit::HostUpdateText::section; }
QString HostUpdateModel::footer() const { return HostSettingToggle::checkForUpdates().footer; }
QString HostUpdateModel::updateTitle() const { return mgkit::HostUpdateText::update; }
QString HostUpdateModel::checkTitle() const { return mgkit::HostUpdateText::checkForUpdates; }

QString HostUpdateModel::versionText() const {
    return shown() ? mgkit::HostUpdateText::version(mgkit::qs(host()->info()->version)) : QString();
}

QString HostUpdateModel::installText() const {
    const auto* u = updateOf(host());
    return u ? mgkit::HostUpdateText::install(u->install) : QString();
}

bool HostUpdateModel::updatesItself() const {
    const auto* u = updateOf(host());
    return u && u->install == mgkit::InstallKind::Tarball;
}

QString HostUpdateModel::availableText() const {
    const auto* u = updateOf(host());
    return u && u->available ? mgkit::HostUpdateText::available(*u->available) : QString();
}

bool HostUpdateModel::canAct() const {
    const auto* u = updateOf(host());
    // Failed counts as ready, so that a failed update can be tried again.
    return u && (u->phase == HostUpdatePhase::Idle || u->phase == HostUpdatePhase::Failed);
}

bool HostUpdateModel::checking() const {
    const auto* u = updateOf(host());
    return u && u->phase == HostUpdatePhase::Checking;
}

QString HostUpdateModel::progressKind() const {
    const auto* u = updateOf(host());
    if (!u) return {};
    switch (u->phase) {
    // Without a known total there is no fraction to draw, so a size of 0 gives the indeterminate
    // bar.
    case HostUpdatePhase::Downloading: return u->downloadSize > 0 ? QStringLiteral("bar") : QStringLiteral("indeterminate");
    case HostUpdatePhase::Installing:
    case HostUpdatePhase::Restarting: return QStringLiteral("spinner");
    case HostUpdatePhase::WaitingForAgents: return QStringLiteral("text");
    case HostUpdatePhase::Idle:
    case HostUpdatePhase::Checking:
    case HostUpdatePhase::Failed: break;
    }
    return {};
}

QString HostUpdateModel::progressText() const {
    const auto* u = updateOf(host());
    return u ? mgkit::HostUpdateText::progress(u->phase).value_or(QString()) : QString();
}

double HostUpdateModel::progressValue() const {
    const auto* u = updateOf(host());
    if (!u || u->downloadSize == 0) return 0;
    // The casts come before the division, which would otherwise cut to a whole number: 512 of 2048
    // gives 0.25. The cap holds the bar at 1 if more arrives than was announced.
    return std::min(1.0, static_cast<double>(u->downloaded) / static_cast<double>(u->downloadSize));
}

QString HostUpdateModel::downloadedText() const {
    const auto* u = updateOf(host());
    return u && u->downloadSize > 0 ? mgkit::HostUpdateText::downloaded(*u) : QString();
}

QString HostUpdateModel::hostError() const {
    const auto* u = updateOf(host());
    return u && u->error ? mgkit::qs(*u->error) : QString();
}

void HostUpdateModel::check() {
    // Checked here too, because QML can call this whatever state the button is in.
    if (!canAct()) return;
    run([](mgkit::HostModel* h) { return h->checkForUpdate(); }, Clears::OnSuccess);
}

void HostUpdateModel::install() {
    if (!canAct()) return;
    run([](mgkit::HostModel* h) { return h->installUpdate(false); }, Clears::OnSuccess);
}

} // namespace mgui
