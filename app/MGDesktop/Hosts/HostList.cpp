/*
 * Puts a window-facing layer over the host directory, which owns the host models and the pending
 * pairings. When the directory's hosts change, new ones are first reported through onHostAdded and
 * then hostsChanged is passed on. Pairing links are checked here, handed to the directory, and
 * later confirmed or rejected by the record's id.
 */
#include "MGDesktop/Hosts/HostList.hpp"

#include <algorithm>


#include "MGKit/Protocol/Error.hpp"

namespace mgdesktop {

using mgkit::HostModel;
using mgkit::HostRecord;

HostList::HostList(std::string clientName, QString settingsFile, QObject* parent)
    : QObject(parent), clientName_(std::move(clientName)),
      directory_(new mgkit::HostDirectory(QString::fromStdString(clientName_), mgkit::DirectoryPreferences(settingsFile), this)) {
    connect(directory_, &mgkit::HostDirectory::hostsChanged, this, [this] {
        // Runs before the signal, so onHostAdded has seen a new host by the time listeners of
        // hostsChanged read the list.
        adoptNewHosts();
        emit hostsChanged();
    });
    connect(directory_, &mgkit::HostDirectory::pendingPairingsChanged, this, &HostList::proposalChanged);
}

// Compares models by pointer, not by id. With A and B seen and A and C listed now, only C is
// reported, and seen_ becomes A and C. The QPointers turn null when a model is deleted, so a later
// model at the same address still counts as new.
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
    // The id and the flag are tested separately, since either alone marks a record as the local
    // host. The parsed record serves only these checks; the directory receives the link text.
    if (record->id == "local" || record->isLocal)
        throw mgkit::Error(QStringLiteral("A pairing link cannot name the local host."));
    directory_->pair(link, mgkit::PairingSource::outside);
}

const mgkit::PendingPairing* HostList::proposal() const noexcept {
    const auto& pending = directory_->pendingPairings();
    return pending.empty() ? nullptr : &pending.back();
}

void HostList::confirmProposal() {
    // The id is copied because p points into the directory's pending list, which settling the
    // pairing changes.
    if (auto* p = proposal()) directory_->confirmPairing(std::string(p->record.id));
}

void HostList::cancelProposal() {
    if (auto* p = proposal()) directory_->rejectPairing(std::string(p->record.id));
}

} // namespace mgdesktop
