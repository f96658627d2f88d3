// Pairing, introducing and removing hosts.
#include <algorithm>

#include <QLoggingCategory>
#include <QPointer>

#include "MGKit/Directory/HostDirectory.hpp"
#include "MGKit/Records/SafeTitle.hpp"

namespace mgkit {

Q_LOGGING_CATEGORY(lcHostLinks, "orvel.mossy.gecko.host-links")
Q_LOGGING_CATEGORY(lcPairing, "orvel.mossy.gecko.pairing")

namespace {

// Keeps a missing key apart from a fingerprint, so that the question can say "none" for it.
std::optional<QString> fingerprintOf(const std::optional<std::string>& key) {
    if (!key) return std::nullopt;
    return hostKeyFingerprint(key);
}

// The name as the link gave it, but on one line and short: a name cannot draw a second address
// (a line break, a turned-around run) before the real one.
QString pairingHostName(const HostRecord& r) { return safeTitle(QString::fromStdString(r.name.empty() ? r.id : r.name), 80); }

// Shows the first endpoint if there is one, otherwise the relay. Further endpoints do not appear
// in the question.
QString pairingAddress(const HostRecord& r) {
    if (!r.endpoints.empty()) return r.endpoints.front().toString();
    if (auto relay = r.relayURL()) return relay->toString();
    return QStringLiteral("no address");
}

// Whether applying the link would change how the known host is reached or recognised.
bool changesTrust(const HostRecord& held, const HostRecord& incoming) {
    return held.hostKey != incoming.hostKey || held.endpoints != incoming.endpoints || held.relay != incoming.relay;
}

} // namespace

QString PendingPairing::question() const {
    QString text = knownHost ? QStringLiteral("Update the host \u201c%1\u201d at %2?")
                             : QStringLiteral("Pair with the host \u201c%1\u201d at %2?");
    // Both values go into one arg call, which fills the markers in a single pass. With two chained
    // calls, a host named "%2" would have the address put into its name.
    text = text.arg(pairingHostName(record), pairingAddress(record));
    if (keyChanged())
        text += QStringLiteral(" Its key changes from %1 to %2; confirm only if you expected this.")
                    .arg(oldFingerprint.value_or(QStringLiteral("none")), newFingerprint.value_or(QStringLiteral("none")));
    return text;
}

void HostDirectory::pair(const QString& link, PairingSource source) {
    auto record = HostRecord::fromPairingText(link);
    // A link may not describe the local host, whether by its flag or by the id "local", and
    // pairing needs an identity of our own.
    if (!identity_ || !record || record->isLocal || record->id == "local")
        throw Error(QStringLiteral("The pairing link is not valid."));
    if (auto* held = host(record->id)) {
        // For a known host the source makes no difference: a new key, endpoint list or relay has
        // to be confirmed. A link that changes only the name, for instance, is applied at once.
        if (changesTrust(held->record(), *record)) {
            hold(PendingPairing{*record, true, fingerprintOf(held->record().hostKey), fingerprintOf(record->hostKey)});
            return;
        }
    } else if (source == PairingSource::outside) {
        // A new host waits only when the link came from outside; from another source it is added
        // directly.
        hold(PendingPairing{*record, false, std::nullopt, fingerprintOf(record->hostKey)});
        return;
    }
    applyPairing(std::move(*record));
}

void HostDirectory::hold(PendingPairing pending) {
    // One entry may wait per host id, so a newer link replaces the older one and goes to the end
    // of the list.
    std::erase_if(pending_, [&](const PendingPairing& p) { return p.record.id == pending.record.id; });
    pending_.push_back(std::move(pending));
    emit pendingPairingsChanged();
}

bool HostDirectory::confirmPairing(const std::string& hostId) {
    auto it = std::find_if(pending_.begin(), pending_.end(), [&](const PendingPairing& p) { return p.record.id == hostId; });
    if (it == pending_.end()) return false;
    // The record is copied out first, because erasing the entry invalidates the iterator.
    auto record = it->record;
    pending_.erase(it);
    emit pendingPairingsChanged();
    applyPairing(std::move(record));
    return true;
}

// Also used by applyPairing and removeHost to clear what is waiting. The signal is sent only when
// an entry was really dropped.
bool HostDirectory::rejectPairing(const std::string& hostId) {
    auto n = std::erase_if(pending_, [&](const PendingPairing& p) { return p.record.id == hostId; });
    if (n) emit pendingPairingsChanged();
    return n > 0;
}

void HostDirectory::applyPairing(HostRecord record) {
    if (rejectPairing(record.id)) {
        // a direct pairing replaces what was waiting for the same host
    }
    // A known host keeps its HostModel and takes over the new record, so pointers to it stay
    // valid.
    if (auto* held = host(record.id)) {
        held->update(std::move(record));
    } else {
        add(std::move(record), false);
    }
    saveRemoteRecords();
}

void HostDirectory::introduce(HostModel& joined) {
    // A host removed while its connection was still up is no longer the user's.
    if (std::find(hosts_.begin(), hosts_.end(), &joined) == hosts_.end()) return;
    auto link = joined.hostLink();
    if (!link) return;
    std::vector<HostLink> others;
    for (auto* h : hosts_) {
        if (h->id() == joined.id() || !h->isConnected()) continue;
        if (auto l = h->hostLink()) others.push_back(std::move(*l));
    }
    for (auto& intro : introductions(*link, others)) {
        HostModel* recipient = nullptr;
        // The recipient is matched by the id the host reports in its info, not by the id in its
        // record; a host without info is passed over.
        for (auto* h : hosts_)
            if (h->info() && h->info()->hostId == intro.recipientId) {
                recipient = h;
                break;
            }
        if (!recipient) continue;
        auto send = [](QPointer<HostModel> to, HostLink l) -> QCoro::Task<void> {
            if (!to) co_return;
            // Kept for the log message, as l has been moved away by the time a failure is known.
            const auto name = l.hostName;
            try {
                co_await to->addHostLink(std::move(l));
            } catch (const std::exception& e) {
                if (to)
                    qCCritical(lcHostLinks, "Linking %s on %s failed: %s", name.c_str(),
                               to->hostNameText().toUtf8().constData(), e.what());
            }
        };
        // The task is not awaited, so the introductions run side by side and a failed one does not
        // hold up the others.
        send(recipient, std::move(intro.link));
    }
}

void HostDirectory::removeHost(const std::string& hostId) {
    auto* h = host(hostId);
    if (!h) return;
    // Only the pointer leaves the list; h itself stays valid for the steps below. Listeners to
    // hostsChanged then no longer find the host.
    std::erase_if(hosts_, [&](HostModel* x) { return x->id() == hostId; });
    // These summaries are keyed by the host's address, so they must go before the model is
    // deleted; a later model at the same address could otherwise match them.
    std::erase_if(workspaceChatsSummaries_, [&](const auto& kept) { return kept.first.first == h; });
    // Removed is gone for the user: what the host reports until its revoke reply or ping
    // timeout reaches nobody.
    h->onSessionAlert = nullptr;
    h->onInboxMessage = nullptr;
    h->onFriendAlert = nullptr;
    h->onLiveActivityChanged = nullptr;
    h->onPreferencesChanged = nullptr;
    h->onConnected = nullptr;
    h->onRecordChanged = nullptr;
    rejectPairing(hostId);
    emit hostsChanged();
    saveRemoteRecords();
    // Without a connection the host cannot be asked to revoke this device, so the model is stopped
    // and deleted right away.
    if (!h->isConnected()) {
        h->stop();
        h->deleteLater();
        return;
    }
    auto unpair = [](QPointer<HostModel> host) -> QCoro::Task<void> {
        if (!host) co_return;
        // Read before the wait, because the host may be gone when the failure is logged.
        const auto name = host->hostNameText().toStdString();
        try {
            co_await host->unpairThisDevice();
        } catch (const std::exception& e) {
            qCCritical(lcPairing, "Unpairing from %s failed: %s", name.c_str(), e.what());
        }
        // Reached after a failed revoke too, so the model is stopped and deleted either way,
        // unless it has already gone during the wait.
        if (host) {
            host->stop();
            host->deleteLater();
        }
    };
    unpair(h);
}

} // namespace mgkit
