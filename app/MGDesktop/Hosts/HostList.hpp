#pragma once
// The hosts the app knows, as the windows see them: the host directory's hosts (this machine's
// "local" first, paired hosts after it), each with its HostModel, and the pairing a link
// proposes. A pairing link never adds or changes a host by itself: it becomes a proposal that
// names the host and its address (and both key fingerprints when it would change a known host's
// key) until the user confirms it. Removing a connected host asks it to forget this device.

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

struct PairingProposal {
    mgkit::HostRecord record;
    QString link;
    bool known = false;      // a host of that id is listed: confirming replaces its record
    bool keyChanges = false; // ... with another key
    QString oldFingerprint, newFingerprint;

    // The confirmation's text.
    QString question() const;
};

// Groups of four hex digits of the key's SHA-256, eight groups: what a person compares.
QString fingerprint(const std::optional<std::string>& hostKey);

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
    void start() { directory_->start(); }
    // `connect` false: the host model is only listed (tests restore its state by hand).
    mgkit::HostModel* add(mgkit::HostRecord record, bool atFront, bool connect = true);
    mgkit::HostModel* host(std::string_view id) const { return directory_->host(std::string(id)); }
    const std::vector<mgkit::HostModel*>& hosts() const noexcept { return directory_->hosts(); }
    QVariantList hostObjects() const;
    // A host that is not listed (any more), and this machine's, are ignored.
    Q_INVOKABLE void removeHost(const QString& id);

    // Reads a pairing link into a proposal; throws mgkit::Error for text that is not a valid
    // pairing link and for the id "local".
    void propose(const QString& link);
    const std::optional<PairingProposal>& proposal() const noexcept { return proposal_; }
    bool hasProposal() const noexcept { return proposal_.has_value(); }
    QString proposalQuestion() const { return proposal_ ? proposal_->question() : QString(); }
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
    std::optional<PairingProposal> proposal_;
};

} // namespace mgdesktop
