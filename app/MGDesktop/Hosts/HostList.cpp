#include "MGDesktop/Hosts/HostList.hpp"

#include <algorithm>

#include <QCryptographicHash>

#include "MGKit/Protocol/Error.hpp"

namespace mgdesktop {

using mgkit::HostModel;
using mgkit::HostRecord;

namespace {

QString nameOf(const HostRecord& r) { return QString::fromStdString(r.name.empty() ? r.id : r.name); }

QString addressOf(const HostRecord& r) {
    if (!r.endpoints.empty()) return r.endpoints.front().toString();
    if (auto relay = r.relayURL()) return relay->toString();
    return QStringLiteral("no address");
}

} // namespace

QString fingerprint(const std::optional<std::string>& hostKey) {
    if (!hostKey) return QStringLiteral("none");
    auto raw = QByteArray::fromBase64(QByteArray::fromStdString(*hostKey));
    auto hex = QString::fromLatin1(QCryptographicHash::hash(raw, QCryptographicHash::Sha256).toHex().left(32));
    QStringList groups;
    for (int i = 0; i < hex.size(); i += 4) groups << hex.mid(i, 4);
    return groups.join(' ');
}

QString PairingProposal::question() const {
    QString text = known ? QStringLiteral("Update the host \u201c%1\u201d at %2?") : QStringLiteral("Pair with the host \u201c%1\u201d at %2?");
    text = text.arg(nameOf(record), addressOf(record));
    if (keyChanges)
        text += QStringLiteral(" Its key changes from %1 to %2; confirm only if you expected this.")
                    .arg(oldFingerprint, newFingerprint);
    return text;
}

HostList::HostList(std::string clientName, QString settingsFile, QObject* parent)
    : QObject(parent), clientName_(std::move(clientName)),
      directory_(new mgkit::HostDirectory(QString::fromStdString(clientName_), mgkit::DirectoryPreferences(settingsFile), this)) {
    connect(directory_, &mgkit::HostDirectory::hostsChanged, this, [this] {
        adoptNewHosts();
        emit hostsChanged();
    });
}

void HostList::adoptNewHosts() {
    std::vector<QPointer<HostModel>> now;
    for (auto* h : directory_->hosts()) {
        const bool known = std::any_of(seen_.begin(), seen_.end(), [h](const QPointer<HostModel>& s) { return s == h; });
        now.emplace_back(h);
        if (!known && onHostAdded) onHostAdded(h);
    }
    seen_ = std::move(now);
}

HostModel* HostList::add(HostRecord record, bool atFront, bool connect) {
    auto* model = directory_->add(std::move(record), atFront);
    if (!connect) model->stop();
    return model;
}

QVariantList HostList::hostObjects() const {
    QVariantList out;
    for (auto* h : hosts()) out << QVariant::fromValue(static_cast<QObject*>(h));
    return out;
}

void HostList::removeHost(const QString& id) {
    auto* h = host(id.toStdString());
    if (!h || h->record().isLocal) return;
    directory_->removeHost(h->id());
}

void HostList::propose(const QString& link) {
    auto record = HostRecord::fromPairingText(link);
    if (!record) throw mgkit::Error(QStringLiteral("That is not a valid pairing link."));
    if (record->id == "local" || record->isLocal)
        throw mgkit::Error(QStringLiteral("A pairing link cannot name the local host."));
    PairingProposal p;
    p.record = *record;
    p.link = link;
    if (auto* known = host(record->id)) {
        p.known = true;
        p.keyChanges = known->record().keyChangedBy(*record);
        p.oldFingerprint = fingerprint(known->record().hostKey);
    }
    p.newFingerprint = fingerprint(record->hostKey);
    proposal_ = std::move(p);
    emit proposalChanged();
}

void HostList::confirmProposal() {
    if (!proposal_) return;
    auto p = std::move(*proposal_);
    proposal_.reset();
    emit proposalChanged();
    // The user has seen what the link names: held as the directory's pending pairing (a
    // change of a known host's trust, or a new host), then confirmed.
    directory_->pair(p.link, mgkit::PairingSource::outside);
    directory_->confirmPairing(p.record.id);
}

void HostList::cancelProposal() {
    if (!proposal_) return;
    proposal_.reset();
    emit proposalChanged();
}

} // namespace mgdesktop
