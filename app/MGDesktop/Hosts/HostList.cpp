#include "MGDesktop/Hosts/HostList.hpp"

#include <algorithm>
#include <memory>

#include <QCryptographicHash>
#include <QSettings>

#include "MGDesktop/App/AppSettings.hpp"
#include "MGKit/Crypto/DeviceIdentity.hpp"
#include "MGKit/Protocol/Error.hpp"

namespace mgdesktop {

using mgkit::HostModel;
using mgkit::HostRecord;

namespace {

const QString hostsKey() { return mgkit::DeviceProfile::key(QStringLiteral("hosts")); }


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
    : QObject(parent), clientName_(std::move(clientName)), settingsFile_(std::move(settingsFile)) {}

HostList::~HostList() {
    for (auto* h : hosts_) h->stop();
}

void HostList::start() {
    if (!identity_) identity_ = mgkit::DeviceIdentity::load();
    for (auto& r : savedRecords())
        if (!r.isLocal && r.id != "local" && !host(r.id)) add(std::move(r), false);
}

HostModel* HostList::add(HostRecord record, bool atFront, bool connect) {
    if (!identity_) identity_ = mgkit::DeviceIdentity::load();
    auto* model = new HostModel(std::move(record), *identity_, clientName_, this);
    if (timings_) model->setTimings(*timings_);
    // The key and name learnt on the first connection, and the spent pairing token, are kept.
    model->onRecordChanged = [this](const HostRecord&) { save(); };
    hosts_.insert(atFront ? hosts_.begin() : hosts_.end(), model);
    if (onHostAdded) onHostAdded(model);
    if (connect) model->start();
    save();
    emit hostsChanged();
    return model;
}

HostModel* HostList::host(std::string_view id) const {
    for (auto* h : hosts_)
        if (h->id() == id) return h;
    return nullptr;
}

QVariantList HostList::hostObjects() const {
    QVariantList out;
    for (auto* h : hosts_) out << QVariant::fromValue(static_cast<QObject*>(h));
    return out;
}

void HostList::removeHost(const QString& id) {
    auto it = std::find_if(hosts_.begin(), hosts_.end(), [&](HostModel* h) { return h->id() == id.toStdString(); });
    if (it == hosts_.end() || (*it)->record().isLocal) return;
    HostModel* gone = *it;
    hosts_.erase(it);
    gone->stop();
    gone->deleteLater();
    save();
    emit hostsChanged();
}

void HostList::propose(const QString& link) {
    auto record = HostRecord::fromPairingText(link);
    if (!record) throw mgkit::Error(QStringLiteral("That is not a valid pairing link."));
    if (record->id == "local" || record->isLocal)
        throw mgkit::Error(QStringLiteral("A pairing link cannot name the local host."));
    PairingProposal p;
    p.record = *record;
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
    auto record = std::move(proposal_->record);
    proposal_.reset();
    emit proposalChanged();
    if (auto* known = host(record.id)) {
        known->update(std::move(record));
        save();
        emit hostsChanged();
    } else {
        add(std::move(record), false);
    }
}

void HostList::cancelProposal() {
    if (!proposal_) return;
    proposal_.reset();
    emit proposalChanged();
}

std::vector<HostRecord> HostList::savedRecords() const {
    return HostRecord::readList(openAppSettings(settingsFile_)->value(hostsKey()).toString().toStdString());
}

void HostList::save() const {
    std::vector<HostRecord> remote;
    for (auto* h : hosts_)
        if (!h->record().isLocal) remote.push_back(h->record());
    openAppSettings(settingsFile_)->setValue(hostsKey(), QString::fromStdString(HostRecord::writeList(remote)));
}

} // namespace mgdesktop
