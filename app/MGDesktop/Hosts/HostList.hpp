#pragma once
// The hosts the app knows, as the windows see them: the host directory's hosts (this machine's
// "local" first, paired hosts after it), each with its HostModel, and the pairing a link
// proposes. A pairing link for a new host, or one that would change a known host's key or
// addresses, waits as the directory's pending pairing until the user confirms it; the proposal
// shown is the latest of them. Removing a connected host asks it to forget this device.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include "MGKit/Client/HostRecord.hpp"
#include "MGKit/Directory/HostDirectory.hpp"
#include "MGKit/Model/HostModel.hpp"
#include "mg_crypto/keys.hpp"

namespace mgdesktop {

class HostList : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList hosts READ hostObjects NOTIFY hostsChanged)
    Q_PROPERTY(bool hasProposal READ hasProposal NOTIFY proposalChanged)
    Q_PROPERTY(QString proposalQuestion READ proposalQuestion NOTIFY proposalChanged)

public:
    // `settingsFile`: where the remote records are saved; empty: the app's preferences.
    explicit HostList(std::string clientName, QString settingsFile = {}, QObject* parent = nullptr);

    mgkit::HostDirectory& directory() const noexcept { return *directory_; }
    void setIdentity(mg_crypto::KeyPair identity) { directory_->setIdentity(std::move(identity)); }
    const std::optional<mg_crypto::KeyPair>& identity() const noexcept { return directory_->identity(); }
    const std::string& clientName() const noexcept { return clientName_; }

    // Loads the device identity when none was given (it throws when the key store fails), then
    // adds and starts the saved remote hosts.
    QCoro::Task<void> start() { return directory_->start(); }
    // `connect` false: the host model is only listed (tests restore its state by hand).
    mgkit::HostModel* add(mgkit::HostRecord record, bool atFront, bool connect = true);
    mgkit::HostModel* host(std::string_view id) const { return directory_->host(std::string(id)); }
    const std::vector<mgkit::HostModel*>& hosts() const noexcept { return directory_->hosts(); }
    QVariantList hostObjects() const;
    // A host that is not listed (any more), and this machine's, are ignored.
    Q_INVOKABLE void removeHost(const QString& id);

    // Hands a pairing link to the directory, which holds it for confirmation where it must;
    // throws mgkit::Error for text that is not a valid pairing link and for the id "local".
    void propose(const QString& link);
    // The latest pending pairing.
    const mgkit::PendingPairing* proposal() const noexcept;
    bool hasProposal() const noexcept { return proposal() != nullptr; }
    QString proposalQuestion() const { return hasProposal() ? proposal()->question() : QString(); }
    // Applies the proposal: a new host at the end, or the known host's record replaced.
    Q_INVOKABLE void confirmProposal();
    Q_INVOKABLE void cancelProposal();

    // Called for every host model as it joins.
    std::function<void(mgkit::HostModel*)> onHostAdded;

signals:
    void hostsChanged();
    void proposalChanged();

private:
    void adoptNewHosts();

    std::string clientName_;
    mgkit::HostDirectory* directory_;
    std::vector<QPointer<mgkit::HostModel>> seen_;
};

} // namespace mgdesktop
