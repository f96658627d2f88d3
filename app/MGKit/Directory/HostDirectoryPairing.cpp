// Pairing, introducing and removing hosts.
#include <algorithm>

#include <QCryptographicHash>
#include <QLoggingCategory>
#include <QPointer>

#include "MGKit/Directory/HostDirectory.hpp"

namespace mgkit {

Q_LOGGING_CATEGORY(lcHostLinks, "orvel.mossy.gecko.host-links")
Q_LOGGING_CATEGORY(lcPairing, "orvel.mossy.gecko.pairing")

namespace {

// A short form of a host key for the user to compare: the first 8 bytes of its SHA-256.
std::optional<QString> fingerprint(const std::optional<std::string>& key) {
    if (!key) return std::nullopt;
    auto digest = QCryptographicHash::hash(QByteArray::fromBase64(QByteArray::fromStdString(*key)),
                                           QCryptographicHash::Sha256)
                      .left(8)
                      .toHex()
                      .toUpper();
    QStringList groups;
    for (int i = 0; i < digest.size(); i += 4) groups << QString::fromLatin1(digest.mid(i, 4));
    return groups.join(QLatin1Char(' '));
}

// Whether applying the link would change how the known host is reached or recognised.
bool changesTrust(const HostRecord& held, const HostRecord& incoming) {
    return held.hostKey != incoming.hostKey || held.endpoints != incoming.endpoints || held.relay != incoming.relay;
}

} // namespace

void HostDirectory::pair(const QString& link, PairingSource source) {
    auto record = HostRecord::fromPairingText(link);
    if (!identity_ || !record || record->isLocal || record->id == "local")
        throw Error(QStringLiteral("The pairing link is not valid."));
    if (auto* held = host(record->id)) {
        if (changesTrust(held->record(), *record)) {
            hold(PendingPairing{*record, true, fingerprint(held->record().hostKey), fingerprint(record->hostKey)});
            return;
        }
    } else if (source == PairingSource::outside) {
        hold(PendingPairing{*record, false, std::nullopt, fingerprint(record->hostKey)});
        return;
    }
    applyPairing(std::move(*record));
}

void HostDirectory::hold(PendingPairing pending) {
    std::erase_if(pending_, [&](const PendingPairing& p) { return p.record.id == pending.record.id; });
    pending_.push_back(std::move(pending));
    emit pendingPairingsChanged();
}

bool HostDirectory::confirmPairing(const std::string& hostId) {
    auto it = std::find_if(pending_.begin(), pending_.end(), [&](const PendingPairing& p) { return p.record.id == hostId; });
    if (it == pending_.end()) return false;
    auto record = it->record;
    pending_.erase(it);
    emit pendingPairingsChanged();
    applyPairing(std::move(record));
    return true;
}

bool HostDirectory::rejectPairing(const std::string& hostId) {
    auto n = std::erase_if(pending_, [&](const PendingPairing& p) { return p.record.id == hostId; });
    if (n) emit pendingPairingsChanged();
    return n > 0;
}

void HostDirectory::applyPairing(HostRecord record) {
    if (rejectPairing(record.id)) {
        // a direct pairing replaces what was waiting for the same host
    }
    if (auto* held = host(record.id)) {
        // A new token for the same host: it must be stored again.
        storedTokens_.erase(record.id);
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
        for (auto* h : hosts_)
            if (h->info() && h->info()->hostId == intro.recipientId) {
                recipient = h;
                break;
            }
        if (!recipient) continue;
        auto send = [](QPointer<HostModel> to, HostLink l) -> QCoro::Task<void> {
            if (!to) co_return;
            const auto name = l.hostName;
            try {
                co_await to->addHostLink(std::move(l));
            } catch (const std::exception& e) {
                if (to)
                    qCCritical(lcHostLinks, "Linking %s on %s failed: %s", name.c_str(),
                               to->hostNameText().toUtf8().constData(), e.what());
            }
        };
        send(recipient, std::move(intro.link));
    }
}

void HostDirectory::removeHost(const std::string& hostId) {
    auto* h = host(hostId);
    if (!h) return;
    std::erase_if(hosts_, [&](HostModel* x) { return x->id() == hostId; });
    rejectPairing(hostId);
    emit hostsChanged();
    saveRemoteRecords();
    if (!h->isConnected()) {
        h->stop();
        h->deleteLater();
        return;
    }
    auto unpair = [](QPointer<HostModel> host) -> QCoro::Task<void> {
        if (!host) co_return;
        const auto name = host->hostNameText().toStdString();
        try {
            co_await host->unpairThisDevice();
        } catch (const std::exception& e) {
            qCCritical(lcPairing, "Unpairing from %s failed: %s", name.c_str(), e.what());
        }
        if (host) {
            host->stop();
            host->deleteLater();
        }
    };
    unpair(h);
}

} // namespace mgkit
