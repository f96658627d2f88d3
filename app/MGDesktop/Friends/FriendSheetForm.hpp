#pragma once
// The friends sheets for QML: add a friend (search by handle, invite by e-mail), ask a friend,
// accept an invitation, create a handle. The form follows the friends model's sheet, or, when
// embedded, is the list's handle form over the connected hosts. The values typed live here and
// are reset each time a sheet opens, which also clears the last error.

#include <memory>

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "MGDesktop/Friends/FriendsPart.hpp"
#include "MGDesktop/Friends/FriendRows.hpp"
#include "MGKit/Client/Clock.hpp"
#include "MGKit/Friends/FriendsController.hpp"

namespace mgdesktop {

class FriendSheetForm : public mgdesktop::FriendsPart {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool embedded READ embedded WRITE setEmbedded NOTIFY inputsChanged)
    // With embedded: a handle form of this host alone (connected or not), with its own error line.
    Q_PROPERTY(QString onlyHostId READ onlyHostId WRITE setOnlyHostId NOTIFY inputsChanged)
    // "", "addFriend", "ask", "invite" or "createHandle".
    Q_PROPERTY(QString kind READ kind NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    // add friend
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    Q_PROPERTY(mgdesktop::FriendRows* results READ results CONSTANT)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY changed)
    Q_PROPERTY(QString invitedFooter READ invitedFooter NOTIFY changed)
    Q_PROPERTY(bool canSendInvite READ canSendInvite NOTIFY changed)
    // ask
    Q_PROPERTY(bool projectsLoaded READ projectsLoaded NOTIFY changed)
    Q_PROPERTY(mgdesktop::FriendRows* projects READ projects CONSTANT)
    Q_PROPERTY(int projectIndex READ projectIndex WRITE setProjectIndex NOTIFY changed)
    Q_PROPERTY(QString message READ message WRITE setMessage NOTIFY changed)
    Q_PROPERTY(bool canAsk READ canAsk NOTIFY changed)
    Q_PROPERTY(QString noProjectsText READ noProjectsText NOTIFY changed)
    Q_PROPERTY(QString messagePlaceholder READ messagePlaceholder NOTIFY changed)
    // invite and create handle
    Q_PROPERTY(QString invitedBy READ invitedBy NOTIFY changed)
    Q_PROPERTY(QString claimNote READ claimNote NOTIFY changed)
    Q_PROPERTY(mgdesktop::FriendRows* hosts READ hosts CONSTANT)
    Q_PROPERTY(int hostIndex READ hostIndex WRITE setHostIndex NOTIFY changed)
    Q_PROPERTY(bool showsHostPicker READ showsHostPicker NOTIFY changed)
    Q_PROPERTY(bool needsHandle READ needsHandle NOTIFY changed)
    Q_PROPERTY(QString handle READ handle WRITE setHandle NOTIFY changed)
    Q_PROPERTY(QString handleEmail READ handleEmail WRITE setHandleEmail NOTIFY changed)
    Q_PROPERTY(bool canAccept READ canAccept NOTIFY changed)
    Q_PROPERTY(bool canCreate READ canCreate NOTIFY changed)
    Q_PROPERTY(QVariant texts READ textsValue CONSTANT)

public:
    explicit FriendSheetForm(QObject* parent = nullptr);
    bool embedded() const { return embedded_; }
    void setEmbedded(bool embedded);
    QString onlyHostId() const { return onlyHostId_; }
    void setOnlyHostId(const QString& id);
    // Tests move the search's quarter-second wait by hand.
    void setClock(mgkit::Clock* clock) { clock_ = clock; }

    QString kind() const;
    QString title() const;
    QString errorText() const;

    QString query() const { return query_; }
    void setQuery(const QString& query);
    FriendRows* results() const { return results_; }
    QString email() const { return email_; }
    void setEmail(const QString& email);
    QString invitedFooter() const;
    bool canSendInvite() const { return email_.contains(QLatin1Char('@')); }

    bool projectsLoaded() const { return loadedProjects_.has_value(); }
    FriendRows* projects() const { return projects_; }
    int projectIndex() const;
    void setProjectIndex(int index);
    QString message() const { return message_; }
    void setMessage(const QString& message);
    bool canAsk() const;
    QString noProjectsText() const;
    QString messagePlaceholder() const;

    QString invitedBy() const;
    QString claimNote() const;
    FriendRows* hosts() const { return hosts_; }
    int hostIndex() const;
    void setHostIndex(int index);
    bool showsHostPicker() const { return hosts_->count() >= 2; }
    bool needsHandle() const;
    QString handle() const { return handle_; }
    // Typed capitals become lower-case at once.
    void setHandle(const QString& handle);
    QString handleEmail() const { return handleEmail_; }
    void setHandleEmail(const QString& email);
    bool canAccept() const;
    bool canCreate() const;
    static QVariantMap texts();
    QVariant textsValue() const { return texts(); }

    // The host the form acts on: for an invitation the chosen one, else the first with an
    // account, else the first; for a handle the chosen one, else the first.
    mgkit::HostModel* formHost() const;
    std::optional<mgkit::FriendProject> chosenProject() const;

    Q_INVOKABLE void close();
    Q_INVOKABLE void add(int row);
    Q_INVOKABLE void sendInvite();
    Q_INVOKABLE void ask();
    Q_INVOKABLE void accept();
    Q_INVOKABLE void create();

signals:
    // An embedded form's action succeeded.
    void finished();

private:
    void update() override;
    void opened();
    void scheduleSearch();
    QCoro::Task<void> runSearch(std::uint64_t generation);
    QCoro::Task<void> loadProjects(std::uint64_t generation);
    std::vector<mgkit::HostModel*> formHosts() const;
    const mgkit::FriendsSheet* sheet() const;
    // Closes the sheet the form was opened for, if it is still open.
    std::function<void()> done();

    bool embedded_ = false;
    QString onlyHostId_;
    mgkit::Clock* clock_ = &mgkit::Clock::system();
    std::optional<mgkit::FriendsSheet> shown_;
    std::uint64_t generation_ = 0; // a new sheet or a new query: older replies are dropped
    std::uint64_t searchGeneration_ = 0;
    std::shared_ptr<void> searchTimer_;

    QString query_, email_, message_, handle_, handleEmail_;
    std::optional<QString> invited_;
    std::vector<std::string> searchResults_;
    std::optional<std::vector<mgkit::FriendProject>> loadedProjects_;
    std::optional<std::string> projectId_, hostId_;
    FriendRows* results_;
    FriendRows* projects_;
    FriendRows* hosts_;
};

} // namespace mgdesktop
