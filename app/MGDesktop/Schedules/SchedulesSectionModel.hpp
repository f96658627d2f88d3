#pragma once
// The schedules section: the list of every host's schedules with their runs, the selected run's
// header, the toolbar's two buttons, the confirmations (archive, delete, move a run into its
// workspace) and the two alerts (a notice, a failed action). Every request runs through
// perform(), which turns a failure into actionError. The texts are redrawn at each minute.

#include <functional>
#include <memory>
#include <optional>

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimeZone>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include "MGDesktop/App/AppModel.hpp"
#include "MGDesktop/Schedules/ScheduleCardList.hpp"
#include "MGKit/Client/Clock.hpp"
#include "MGKit/Schedules/ScheduleEditorModel.hpp"

namespace mgdesktop {

class SchedulesSectionModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(mgdesktop::AppModel* appModel READ appModel WRITE setAppModel NOTIFY appModelChanged)
    Q_PROPERTY(mgkit::RecordListModel* cards READ cards CONSTANT)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY listChanged)
    Q_PROPERTY(bool canMarkAllRead READ canMarkAllRead NOTIFY listChanged)
    Q_PROPERTY(bool canCreate READ canCreate NOTIFY listChanged)
    Q_PROPERTY(bool hasRun READ hasRun NOTIFY runChanged)
    Q_PROPERTY(QString runTitle READ runTitle NOTIFY runChanged)
    Q_PROPERTY(QString runSubtitle READ runSubtitle NOTIFY runChanged)
    // The run's chat, for the transcript and the composer of the detail.
    Q_PROPERTY(mgkit::HostModel* runHost READ runHost NOTIFY runChanged)
    Q_PROPERTY(QString runSessionId READ runSessionId NOTIFY runChanged)
    // The tab bar over the run (the chat, its terminals and panels), shown when there is more
    // than the chat; the tab shown, and the terminal shown instead of the chat (-1 for none).
    Q_PROPERTY(bool runShowsTabs READ runShowsTabs NOTIFY runChanged)
    Q_PROPERTY(QString runTab READ runTab WRITE setRunTab NOTIFY runChanged)
    Q_PROPERTY(int runTerminalId READ runTerminalId NOTIFY runChanged)
    Q_PROPERTY(QString runPanelId READ runPanelId NOTIFY runChanged)
    // The draft of the open editor sheet; none while the sheet is closed.
    Q_PROPERTY(mgkit::ScheduleEditorModel* editor READ editor NOTIFY editorChanged)
    Q_PROPERTY(QString confirmation READ confirmation NOTIFY confirmationChanged)
    Q_PROPERTY(QString confirmationTitle READ confirmationTitle NOTIFY confirmationChanged)
    Q_PROPERTY(QString confirmationMessage READ confirmationMessage NOTIFY confirmationChanged)
    Q_PROPERTY(QString confirmationAction READ confirmationAction NOTIFY confirmationChanged)
    Q_PROPERTY(QString notice READ notice NOTIFY alertChanged)
    Q_PROPERTY(QString actionError READ actionError NOTIFY alertChanged)
    // The section's fixed labels and symbols, by name.
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)

public:
    explicit SchedulesSectionModel(QObject* parent = nullptr);
    ~SchedulesSectionModel() override;

    AppModel* appModel() const { return app_; }
    void setAppModel(AppModel* app);
    mgkit::RecordListModel* cards() const { return cards_; }
    // For tests: the time and zone the texts read against.
    void setTimeSource(std::function<QDateTime()> now, QTimeZone zone, mgkit::Clock& clock);

    bool isEmpty() const { return cards_->count() == 0; }
    bool canMarkAllRead() const;
    bool canCreate() const;
    bool hasRun() const;
    QString runTitle() const;
    QString runSubtitle() const;
    mgkit::HostModel* runHost() const;
    QString runSessionId() const;
    bool runShowsTabs() const;
    QString runTab() const;
    void setRunTab(const QString& tab);
    // A chosen terminal that has gone, or a panel, shows the chat.
    int runTerminalId() const;
    // The agent panel of the run chosen in the tab bar; empty for the chat or a terminal.
    QString runPanelId() const;
    // A link of that panel: chats and workspaces open in the window, a file's folder in the
    // file manager (local host only), web addresses in the browser.
    Q_INVOKABLE void openPanelLink(const QVariantMap& link);
    // The shown panel's context menu: no way to a workspace, no delete, no scope choices; a
    // chosen entry's failure goes to the section's alert.
    Q_INVOKABLE QVariantList runPanelMenu() const;
    Q_INVOKABLE void runPanelMenuAction(const QString& id);
    // A failure of the detail's tab bar, for the section's alert.
    Q_INVOKABLE void reportError(const QString& message);
    // How many times showing a run asked its host to mark it read; for tests.
    int runsMarkedRead() const noexcept { return runsMarkedRead_; }
    mgkit::ScheduleEditorModel* editor() const { return editor_; }
    // The sheet's height for a window content this high: at most the content less 96 points,
    // ideally 760 (560 at least, where the window has room).
    Q_INVOKABLE static qreal editorHeight(qreal contentHeight);
    // "archive", "delete", "promote" or empty.
    QString confirmation() const { return confirmation_; }
    QString confirmationTitle() const;
    QString confirmationMessage() const;
    QString confirmationAction() const;
    QString notice() const { return notice_; }
    QString actionError() const { return actionError_; }

    static QVariantMap texts();

    // ---- the cards ----
    // A card's menu entries, {title, action, symbol, objectName, destructive}: the header menu's
    // or the whole card's context menu. A chosen entry comes back through choose().
    Q_INVOKABLE QVariantList cardMenu(const QString& key, bool header) const;
    Q_INVOKABLE void choose(const QString& key, const QString& action);
    Q_INVOKABLE void selectRun(const QString& key, const QString& sessionId);
    Q_INVOKABLE void runNow(const QString& key);
    Q_INVOKABLE void runWithoutCheck(const QString& key);
    Q_INVOKABLE void setEnabled(const QString& key, bool enabled);
    Q_INVOKABLE void markRunsRead(const QString& key);
    Q_INVOKABLE void setRunUnread(const QString& key, const QString& sessionId, bool unread);
    Q_INVOKABLE void toggleEarlierRuns(const QString& key);
    Q_INVOKABLE void toggleArchived();
    Q_INVOKABLE void askArchive(const QString& key);
    Q_INVOKABLE void askDelete(const QString& key);
    Q_INVOKABLE void edit(const QString& key);
    // ---- the editor sheet ----
    // A new schedule, on the first host with a project; nothing while no host has one.
    Q_INVOKABLE void newSchedule();
    // Cancel, or the sheet closed: the draft is dropped.
    Q_INVOKABLE void closeEditor();
    // ---- the run detail and the toolbar ----
    Q_INVOKABLE void askOpenInWorkspace();
    Q_INVOKABLE void markAllRead();
    // ---- dialogs ----
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void cancelConfirmation();
    Q_INVOKABLE void clearNotice();
    Q_INVOKABLE void clearActionError();

    // Runs the action; a failure becomes actionError. Returns at once.
    void perform(std::function<QCoro::Task<void>()> action);
    // Awaitable form, for tests.
    QCoro::Task<void> performed(std::function<QCoro::Task<void>()> action);

signals:
    void appModelChanged();
    void listChanged();
    void runChanged();
    void confirmationChanged();
    void alertChanged();
    void editorChanged();

private:
    void refresh();
    // Showing a run marks it read, once per time it is shown; a failure is let go, and the run is
    // marked again the next time it shows.
    void markShownRunRead();
    void tickEachMinute();
    void watch(mgkit::HostModel* host);
    void setConfirmation(QString kind, std::optional<mgkit::ScheduleItem> item, std::optional<RunSelection> run);
    // The schedule asked about as its host holds it now; none once the host or the schedule is gone.
    std::optional<mgkit::ScheduleItem> confirmedSchedule() const;
    void setNotice(const QString& n);
    void openEditor(mgkit::ScheduleEditorModel* editor);
    void takeLaunch();
    void setActionError(const QString& e);
    const mgkit::AgentSession* selectedSession(mgkit::HostModel** host = nullptr) const;

    QPointer<AppModel> app_;
    ScheduleCardList* cards_;
    std::function<QDateTime()> now_;
    QTimeZone zone_;
    mgkit::Clock* clock_;
    std::shared_ptr<void> tick_;
    QString confirmation_;
    // The schedule asked about, by id: its host may be removed while the question is open.
    std::optional<mgkit::ScheduleSelection> confirmSchedule_;
    QString confirmName_;
    std::optional<RunSelection> confirmRun_;
    QString notice_, actionError_;
    int runsMarkedRead_ = 0;
    QPointer<mgkit::ScheduleEditorModel> editor_;
    // The tab chosen over the shown run; empty for the chat. Another run starts on its chat.
    QString runTab_;
    std::optional<RunSelection> tabRun_;
    std::vector<QMetaObject::Connection> connections_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace mgdesktop
