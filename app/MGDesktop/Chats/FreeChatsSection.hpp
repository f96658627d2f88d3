#pragma once
// The "Chats" section for QML: the list of free terminals, free chats and archived free chats of
// every host (rows updated in place as the hosts change), and the detail of the selected one.
// Every rule and text is here; the view only lays the rows out and calls back with a row index.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QDateTime>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimeZone>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "MGDesktop/App/AppModel.hpp"
#include "MGKit/Client/Clock.hpp"
#include "MGKit/Records/RecordListModel.hpp"
#include "MGKit/Records/RowList.hpp"

namespace mgdesktop {

// Rows of the list: kind is "header", "terminal", "divider" or "chat". The archived free chats
// are the archived chats button's, below the list. A chat's row is made again only when the chat
// changed (its revision in the host's index), its selection did, or what every row shows did (the
// day, the zone, the host names): a host of many chats changes one row per change of one chat.
class FreeChatList : public mgkit::RecordListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    explicit FreeChatList(QObject* parent = nullptr);
    void show(const AppModel& app, const QDateTime& now, const QTimeZone& zone);

private:
    struct Made {
        std::uint64_t revision = 0;
        bool selected = false;
        std::uint64_t shown = 0; // the show that last met it
        int position = 0;        // among the chat rows, at that show
        std::int64_t createdAt = 0;
        Row row;
    };
    // What every chat row is made with.
    struct Common {
        QDate day;
        QTimeZone zone;
        bool showsHost = false;
        std::vector<std::pair<const mgkit::HostModel*, QString>> hostNames;
        bool operator==(const Common&) const = default;
    };
    Row made(mgkit::HostModel& host, const mgkit::AgentSession& chat, bool selected, const QDateTime& zonedNow);
    // Only the chats changed in place since the last show, when nothing else did: false, with
    // nothing changed, when the list has to be walked.
    bool showChanges(const mgkit::HostDirectory& dir, const std::vector<Row>& leading,
                     const std::optional<FreeChatSelection>& selection, const QDateTime& zonedNow);

    Common common_;
    std::unordered_map<const mgkit::AgentSession*, Made> made_;
    // Each host's index and its last change, as the last show met them.
    std::vector<std::pair<const mgkit::HostModel*, std::uint64_t>> seen_;
    std::optional<FreeChatSelection> selectionShown_;
    // The rows above the chats and the chats' order as last shown: a change that keeps both
    // gives only the chat rows made again.
    std::vector<Row> leading_;
    std::vector<const mgkit::AgentSession*> order_;
    std::uint64_t shows_ = 0;
    std::uint64_t stamps_ = 0;
};

class FreeChatsSection : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(mgdesktop::AppModel* appModel READ appModel WRITE setAppModel NOTIFY inputsChanged)
    Q_PROPERTY(mgdesktop::FreeChatList* rows READ rows CONSTANT)
    // The archived free chats, most recent activity first: sessionId (the item's "host/chat"),
    // title and lastActivity.
    Q_PROPERTY(mgkit::RecordListModel* archived READ archived CONSTANT)
    Q_PROPERTY(int archivedCount READ archivedCount NOTIFY changed)
    Q_PROPERTY(QString archivedTitle READ archivedTitle NOTIFY changed)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY changed)
    Q_PROPERTY(bool canStartChat READ canStartChat NOTIFY changed)
    // "chat", "terminal" or "empty".
    Q_PROPERTY(QString detailKind READ detailKind NOTIFY changed)
    Q_PROPERTY(QString detailTitle READ detailTitle NOTIFY changed)
    Q_PROPERTY(QString detailSubtitle READ detailSubtitle NOTIFY changed)
    Q_PROPERTY(mgkit::HostModel* detailHost READ detailHost NOTIFY changed)
    Q_PROPERTY(QString detailSessionId READ detailSessionId NOTIFY changed)
    Q_PROPERTY(int detailTerminalId READ detailTerminalId NOTIFY changed)
    // The shown chat's tabs: whether it has a bar, the chosen one, and what that one shows.
    Q_PROPERTY(bool detailShowsTabs READ detailShowsTabs NOTIFY changed)
    Q_PROPERTY(QString detailTab READ detailTab WRITE setDetailTab NOTIFY changed)
    Q_PROPERTY(int detailTabTerminalId READ detailTabTerminalId NOTIFY changed)
    Q_PROPERTY(QString detailPanelId READ detailPanelId NOTIFY changed)
    Q_PROPERTY(bool detailMovable READ detailMovable NOTIFY changed)
    Q_PROPERTY(QString moveHelp READ moveHelp NOTIFY changed)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString symbol READ symbol CONSTANT)
    Q_PROPERTY(QString newChatTitle READ newChatTitle CONSTANT)
    Q_PROPERTY(QString newChatHelp READ newChatHelp CONSTANT)
    Q_PROPERTY(QString emptyTitle READ emptyTitle CONSTANT)
    Q_PROPERTY(QString emptyDescription READ emptyDescription CONSTANT)
    Q_PROPERTY(QString noChatSelected READ noChatSelected CONSTANT)
    Q_PROPERTY(QString noChatSelectedHint READ noChatSelectedHint CONSTANT)
    Q_PROPERTY(QString moveTitle READ moveTitle CONSTANT)
    Q_PROPERTY(QString busyHint READ busyHint CONSTANT)
    Q_PROPERTY(QString archiveTitle READ archiveTitle CONSTANT)
    Q_PROPERTY(QString closeTerminalTitle READ closeTerminalTitle CONSTANT)
    Q_PROPERTY(QString unreadText READ unreadText CONSTANT)

public:
    explicit FreeChatsSection(QObject* parent = nullptr);
    // The time the rows' "Today at …" reads and the clock that redraws them each minute; tests
    // pin them.
    void setTimeSource(std::function<QDateTime()> now, QTimeZone zone, mgkit::Clock& clock);
    AppModel* appModel() const { return app_; }
    void setAppModel(AppModel* app);
    FreeChatList* rows() const { return rows_; }
    mgkit::RecordListModel* archived() const { return archived_; }
    int archivedCount() const { return archived_->count(); }
    QString archivedTitle() const;

    bool isEmpty() const { return rows_->count() == 0 && archived_->count() == 0; }
    bool canStartChat() const;
    QString detailKind() const;
    QString detailTitle() const;
    QString detailSubtitle() const;
    mgkit::HostModel* detailHost() const;
    QString detailSessionId() const;
    // The shown free terminal's id; -1 when the detail shows none.
    int detailTerminalId() const;
    bool detailShowsTabs() const;
    // The chat's own tab until another is chosen for this chat.
    QString detailTab() const;
    void setDetailTab(const QString& tab);
    int detailTabTerminalId() const;
    QString detailPanelId() const;
    bool detailMovable() const;
    QString moveHelp() const;

    static QString title();
    static QString symbol();
    static QString newChatTitle();
    static QString newChatHelp();
    static QString emptyTitle();
    static QString emptyDescription();
    static QString noChatSelected();
    static QString noChatSelectedHint();
    static QString moveTitle();
    static QString busyHint();
    static QString archiveTitle();
    static QString closeTerminalTitle();
    static QString unreadText();

    // Selecting a row: a chat clears the terminal selection and the other way round.
    Q_INVOKABLE void open(int row);
    // An archived chat by its "host/chat" id: shown in the detail, or removed from its host.
    Q_INVOKABLE void openArchived(const QString& id);
    Q_INVOKABLE void removeArchived(const QString& id);
    Q_INVOKABLE void archive(int row);
    Q_INVOKABLE void closeTerminal(int row);
    Q_INVOKABLE void moveToWorkspace(int row);
    // The detail's own "Move to Workspace…".
    Q_INVOKABLE void moveShown();
    // A link of the shown chat's panel: chats, workspaces and web addresses open; a free chat
    // has no files panel, so a file of this computer's host is revealed in the file manager.
    Q_INVOKABLE void openPanelLink(const QVariantMap& link);
    // The shown panel's context menu ({id, title, symbol, checked} entries): pinning it to the
    // Dashboard and its glance. A free chat's panel has no workspace to go to, no scope to
    // choose, and is not deleted from here. A failed request becomes the free chats' action error.
    Q_INVOKABLE QVariantList panelMenu() const;
    Q_INVOKABLE void panelMenuAction(const QString& id);
    Q_INVOKABLE void newFreeChat();
    // The context menu of a row: entries with title, action, enabled and objectName.
    Q_INVOKABLE QVariantList menu(int row) const;
    Q_INVOKABLE void choose(int row, const QString& action);

signals:
    void inputsChanged();
    void changed();

private:
    void watch();
    void update();
    void tickEachMinute();
    void markShownRead();
    std::optional<mgkit::FreeChatItem> chatAt(int row) const;
    std::optional<mgkit::FreeChatItem> archivedChat(const QString& id) const;
    std::optional<mgkit::FreeChatItem> shownChat() const;
    std::optional<mgkit::FreeTerminalItem> shownTerminal() const;

    QPointer<AppModel> app_;
    FreeChatList* rows_;
    mgkit::RowList* archived_;
    std::vector<QMetaObject::Connection> watched_;
    std::string markedRead_; // the chat whose detail last asked to be marked read
    std::optional<FreeChatSelection> tabChat_; // the chat `tab_` was chosen for
    QString tab_;
    std::function<QDateTime()> now_;
    QTimeZone zone_;
    mgkit::Clock* clock_;
    std::shared_ptr<void> tick_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace mgdesktop
