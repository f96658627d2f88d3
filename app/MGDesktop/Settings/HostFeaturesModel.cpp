/*
 * Presents one host and runs the request for its pairing code as a detached coroutine. The counter
 * showing_ ties each answer to the showing that asked for it: toggling or changing the host raises
 * it, and an answer with an older number is discarded. The code's texts and its loading state
 * follow from the fields that toggleCode() and hideCode() set.
 */
#include "MGDesktop/Settings/HostFeaturesModel.hpp"

#include <QDateTime>
#include <QLocale>
#include <QStringList>

#include "MGDesktop/App/AppModel.hpp"
#include "MGKit/Protocol/Error.hpp"
#include "MGKit/Records/SafeTitle.hpp"

namespace mgdesktop {

void HostFeaturesModel::setHost(mgkit::HostModel* host) {
    if (host == host_) return;
    if (host_) disconnect(host_, nullptr, this, nullptr);
    host_ = host;
    // Comes before hostChanged, so the new host never appears with the previous host's code, and a
    // request still running for that host loses its claim to be shown.
    hideCode();
    if (host_)
        for (auto signal : {&mgkit::HostModel::stateChanged, &mgkit::HostModel::infoChanged, &mgkit::HostModel::recordChanged,
                            &mgkit::HostModel::friendsChanged})
            connect(host_, signal, this, &HostFeaturesModel::hostChanged);
    emit hostChanged();
}

QString HostFeaturesModel::address() const {
    if (!host_) return {};
    const auto& r = host_->record();
    if (r.isLocal) return QStringLiteral("This computer");
    QStringList parts;
    for (const auto& u : r.connectURLs()) parts << u.toString();
    return parts.join(QStringLiteral(", "));
}

QString HostFeaturesModel::status() const { return host_ ? connectionStatusText(host_->state()) : QString(); }

QString HostFeaturesModel::relayAccount() const {
    if (!host_ || !host_->friends() || !host_->friends()->account) return QStringLiteral("No account");
    return QStringLiteral("@") + QString::fromStdString(host_->friends()->account->handle);
}

QString HostFeaturesModel::pairFooter() const {
    return QStringLiteral("Scan the code with the mossy.gecko app on a phone, or open the link there, to pair it with ") +
           // The host's name inside a sentence: a direction override in it would turn the rest around.
           mgkit::safeTitle(title(), 120) + QStringLiteral(". Each code pairs one device.");
}

QString HostFeaturesModel::expiryText(std::int64_t expiresAtMs) {
    auto at = QDateTime::fromMSecsSinceEpoch(expiresAtMs).toLocalTime();
    return QStringLiteral("Pairs one device, until ") + QLocale().toString(at.time(), QLocale::ShortFormat);
}

// Tests the link because expiresAt_ is 0 without one, which would read as a real time of day.
QString HostFeaturesModel::inviteExpiry() const { return inviteUrl_.isEmpty() ? QString() : expiryText(expiresAt_); }

void HostFeaturesModel::hideCode() {
    ++showing_;
    // Taken before the fields are cleared; afterwards there would be nothing left to compare.
    const bool changed = showsCode_ || !inviteUrl_.isEmpty() || !codeError_.isEmpty();
    showsCode_ = false;
    inviteUrl_.clear();
    codeError_.clear();
    expiresAt_ = 0;
    if (changed) emit codeChanged();
}

void HostFeaturesModel::toggleCode() {
    if (!isConnected()) return; // the button is disabled while the host is away
    if (showsCode_) {
        hideCode();
        return;
    }
    showsCode_ = true;
    // If this showing is number 2, hiding makes it 3 and showing again 4, so a late answer
    // carrying 2 no longer matches.
    const unsigned showing = ++showing_;
    // Sent before the request, so the view shows the loading state while the host is asked.
    emit codeChanged();
    auto run = [](QPointer<HostFeaturesModel> self, QPointer<mgkit::HostModel> host, unsigned showing) -> QCoro::Task<void> {
        std::optional<mgkit::PairingInvite> invite;
        QString failure;
        try {
            if (!host) throw mgkit::Error(QStringLiteral("The host is gone."));
            invite = co_await host->createInvite();
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
        // The model may have been destroyed during the wait, so self is tested before its counter
        // is read.
        if (!self || self->showing_ != showing) co_return;
        if (invite) {
            self->inviteUrl_ = QString::fromStdString(invite->url);
            self->expiresAt_ = invite->expiresAt;
        } else {
            self->codeError_ = failure;
        }
        emit self->codeChanged();
    };
    run(this, host_, showing);
}

} // namespace mgdesktop
