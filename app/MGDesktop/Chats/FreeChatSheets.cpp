/*
 * Backs the two sheets with Qt models that hold the user's choices, check them and send one
 * request. Each model listens to the hosts through a HostsWatch and emits one shared changed
 * signal, so QML reads its properties again after a choice or a host change. The calls follow an
 * order: the app model is set, shown() resets the sheet, the setters take choices, then start() or
 * move() runs. Hosts are stored by id and looked up at each use. Both coroutines raise a busy flag
 * before they suspend and touch the model afterwards only if it still exists.
 */
#include "MGDesktop/Chats/FreeChatSheets.hpp"

#include <exception>

#include "MGDesktop/App/AppModel.hpp"
#include "MGDesktop/Chats/FreeChatsController.hpp"
#include "MGKit/Client/HostConnectionError.hpp"
#include "MGKit/Client/RequestFailure.hpp"
#include "MGKit/Records/ClaudeAccounts.hpp"
#include "MGKit/Records/Projects.hpp"

namespace mgdesktop {
namespace {

// The symbol key is present even when no symbol is given; it then holds an empty string.
QVariantMap choice(const QString& id, const QString& title, const QString& symbol = {}) {
    return {{"id", id}, {"title", title}, {"symbol", symbol}};
}

} // namespace

// What both sheets read of the hosts: whether they are connected, their agents, logins and
// workspaces.
static std::vector<HostsWatch::Signal> sheetSignals() {
    return {&mgkit::HostModel::stateChanged, &mgkit::HostModel::infoChanged, &mgkit::HostModel::claudeAccountsChanged,
            &mgkit::HostModel::workspacesChanged, &mgkit::HostModel::projectsChanged};
}

// ---- new free chat ----

NewFreeChatSheetModel::NewFreeChatSheetModel(QObject* parent) : QObject(parent), watch_(sheetSignals()) {
    // A host change is only passed on. The choices stay as they are, so hostId_ may name a host
    // that has left, and host() is then null.
    connect(&watch_, &HostsWatch::changed, this, &NewFreeChatSheetModel::changed);
}

void NewFreeChatSheetModel::setAppModel(AppModel* app) {
    if (app == app_) return;
    app_ = app;
    watch_.watch(app);
    emit changed();
}

// An unknown raw value is ignored and leaves the current kind.
void NewFreeChatSheetModel::setKind(const QString& raw) {
    auto k = mgkit::freeChatKindFrom(raw);
    if (!k || *k == kind_) return;
    kind_ = *k; // the chat's agent and login stay chosen for when "Chat" comes back
    emit changed();
}

QVariantList NewFreeChatSheetModel::kinds() const {
    QVariantList out;
    for (auto k : mgkit::allFreeChatKinds) out << choice(mgkit::rawValue(k), mgkit::title(k), mgkit::symbol(k));
    return out;
}

// Connected hosts only, read anew at each call; without an app the list is empty.
QVariantList NewFreeChatSheetModel::hosts() const {
    QVariantList out;
    if (app_)
        for (auto* h : FreeChatsController(*app_).hosts()) out << choice(h->hostIdText(), h->hostNameText());
    return out;
}

// Looked up at each call instead of keeping a pointer, because a host can leave while the sheet is
// open. Callers must handle null: no app, nothing chosen, or an id the app does not know.
mgkit::HostModel* NewFreeChatSheetModel::host() const {
    return app_ && hostId_ ? app_->hosts()->host(*hostId_) : nullptr;
}

// Agent and login belong to a host, so a new host replaces both; with no known host there is no
// agent and the login falls back to the main tag. Setting the same id again returns early and
// keeps what the user picked. An empty id means no host.
void NewFreeChatSheetModel::setHostId(const QString& id) {
    std::optional<std::string> next = id.isEmpty() ? std::nullopt : std::optional(id.toStdString());
    if (next == hostId_) return;
    hostId_ = std::move(next);
    auto* h = host();
    agentId_ = h ? std::optional(h->defaultAgentId()) : std::nullopt;
    accountTag_ = h ? mgkit::ClaudeAccountText::tag(mgkit::defaultAccountId(h->claudeAccounts())) : mgkit::ClaudeAccountText::mainTag;
    emit changed();
}

QVariantList NewFreeChatSheetModel::agents() const {
    QVariantList out;
    if (auto* h = host())
        for (const auto& a : h->agents()) out << choice(QString::fromStdString(a.id), QString::fromStdString(a.name));
    return out;
}

// An empty id clears the choice, which makes canStart() false for a chat.
void NewFreeChatSheetModel::setAgentId(const QString& id) {
    std::optional<std::string> next = id.isEmpty() ? std::nullopt : std::optional(id.toStdString());
    if (next == agentId_) return;
    agentId_ = std::move(next);
    emit changed();
}

QVariantList NewFreeChatSheetModel::accounts() const {
    QVariantList out;
    if (auto* h = host())
        for (const auto& c : mgkit::choices(h->claudeAccounts())) out << choice(c.id(), c.title);
    return out;
}

void NewFreeChatSheetModel::setAccountTag(const QString& tag) {
    if (tag == accountTag_) return;
    accountTag_ = tag;
    emit changed();
}

bool NewFreeChatSheetModel::showsAccountPicker() const {
    auto* h = host();
    return kind_ == mgkit::FreeChatKind::chat && h && !h->claudeAccounts().accounts.empty();
}

QString NewFreeChatSheetModel::accountLabel() const { return mgkit::ClaudeAccountText::account; }

// A terminal needs only a host, a chat needs an agent too. With a host chosen but no agent,
// "terminal" can start and "chat" cannot.
bool NewFreeChatSheetModel::canStart() const {
    if (!hostId_ || starting_) return false;
    return kind_ == mgkit::FreeChatKind::terminal || agentId_.has_value();
}

QString NewFreeChatSheetModel::startTitle() const {
    return kind_ == mgkit::FreeChatKind::chat ? mgkit::FreeChatText::newChatShort : mgkit::FreeChatText::newTerminal;
}

void NewFreeChatSheetModel::shown() {
    // Each opening starts again: a chat, on the preferred host with its defaults.
    kind_ = mgkit::FreeChatKind::chat;
    error_.clear();
    // Cleared before setHostId(), which returns early on an unchanged id: reopening on the same
    // host would otherwise keep the agent and login of the last opening. starting_ is left alone,
    // so a request still under way keeps blocking a second one.
    hostId_.reset();
    agentId_.reset();
    accountTag_ = mgkit::ClaudeAccountText::mainTag;
    if (app_)
        if (auto* h = FreeChatsController(*app_).preferredHost()) setHostId(h->hostIdText());
    emit changed();
}

// The sheet, the app and the host can each be destroyed while the request is under way, so all
// three are held by QPointer and tested again after the await.
QCoro::Task<void> NewFreeChatSheetModel::start() {
    if (!canStart() || !app_) co_return;
    QPointer<NewFreeChatSheetModel> self(this);
    QPointer<AppModel> app(app_);
    QPointer<mgkit::HostModel> h(host());
    if (!h) {
        // The chosen host left the app: nothing is sent.
        error_ = QStringLiteral("The host is no longer known.");
        emit changed();
        co_return;
    }
    // Only a host with added logins takes an account; the empty tag is its main login.
    std::optional<mgkit::ChatAccount> account;
    if (!h->claudeAccounts().accounts.empty()) account = mgkit::ChatAccount{mgkit::ClaudeAccountText::accountId(accountTag_)};
    // Copied before the first suspension, since the setters still work while the request runs. The
    // agent is empty only for a terminal: canStart() has already required one for a chat.
    const auto kind = kind_;
    const auto agentId = agentId_.value_or(std::string());
    // Raised before the co_await, so a second call meanwhile stops at canStart().
    starting_ = true;
    emit changed();
    QString failure;
    try {
        if (kind == mgkit::FreeChatKind::terminal) {
            auto t = co_await h->createTerminal(std::nullopt, 120, 32);
            // Landing on the new terminal or chat needs the app and the host but not the sheet, so
            // it also happens when the sheet was destroyed in the meantime.
            if (app && h) {
                app->showChats();
                app->setSelectedFreeChat(std::nullopt);
                app->setSelectedFreeTerminal(FreeTerminalSelection{h->id(), t.id});
            }
        } else {
            auto s = co_await h->createSession(std::nullopt, agentId, account);
            if (app && h) {
                app->showChats();
                app->setSelectedFreeTerminal(std::nullopt);
                app->setSelectedFreeChat(FreeChatSelection{h->id(), s.id});
            }
        }
    } catch (const std::exception& e) {
        // Kept in a local, because the model may be gone; members are written only after the check
        // of self below.
        failure = QString::fromUtf8(e.what());
    }
    if (!self) co_return;
    starting_ = false;
    if (failure.isEmpty()) {
        emit finished();
    } else {
        error_ = failure;
    }
    emit changed();
}

// ---- move to workspace ----

MoveToWorkspaceSheetModel::MoveToWorkspaceSheetModel(QObject* parent)
    : QObject(parent), targets_(new mgkit::RowList({"workspaceId", "title", "identifier"}, this)), watch_(sheetSignals()) {
    // Connected to refresh() and not straight to changed: the target list is a stored model that
    // has to be filled again from the host.
    connect(&watch_, &HostsWatch::changed, this, &MoveToWorkspaceSheetModel::refresh);
}

void MoveToWorkspaceSheetModel::setAppModel(AppModel* app) {
    if (app == app_) return;
    app_ = app;
    watch_.watch(app);
    refresh();
}

void MoveToWorkspaceSheetModel::setHostId(const QString& id) {
    if (id.toStdString() == chat_.hostId) return;
    chat_.hostId = id.toStdString();
    refresh();
}

// The targets depend on the host and the search, not on the chat, so nothing is listed again here.
void MoveToWorkspaceSheetModel::setSessionId(const QString& id) {
    if (id.toStdString() == chat_.sessionId) return;
    chat_.sessionId = id.toStdString();
    emit changed();
}

void MoveToWorkspaceSheetModel::setQuery(const QString& q) {
    if (q == query_) return;
    query_ = q;
    refresh();
}

// Lists the host's targets for the current search, and nothing when the host is unknown. The three
// values of a row follow the role names given to targets_ in the constructor. The selection is not
// touched, so it can name a workspace the search has filtered out.
void MoveToWorkspaceSheetModel::refresh() {
    std::vector<mgkit::RowList::Row> rows;
    auto* h = app_ ? app_->hosts()->host(chat_.hostId) : nullptr;
    if (h)
        for (const auto& t : h->moveTargets(query_)) {
            const auto id = QString::fromStdString(t.id());
            rows.push_back({id, {id, t.title, QStringLiteral("move-target-") + mgkit::title(t.workspace)}});
        }
    targets_->sync(std::move(rows));
    emit changed();
}

void MoveToWorkspaceSheetModel::setWorkspaceId(const QString& id) {
    std::optional<std::string> next = id.isEmpty() ? std::nullopt : std::optional(id.toStdString());
    if (next == workspaceId_) return;
    workspaceId_ = std::move(next);
    emit changed();
}

// The query is cleared before refresh(), so the list comes up unfiltered; refresh() also emits
// changed for the other resets.
void MoveToWorkspaceSheetModel::shown() {
    query_.clear();
    workspaceId_.reset();
    error_.clear();
    refresh();
}

// An empty list passes an empty id, which clears an earlier selection.
void MoveToWorkspaceSheetModel::submitQuery() {
    setWorkspaceId(isEmpty() ? QString() : targets_->value(0, "workspaceId").toString());
}

void MoveToWorkspaceSheetModel::select(int row) {
    if (row >= 0 && row < targets_->count()) setWorkspaceId(targets_->value(row, "workspaceId").toString());
}

// canMove() guarantees that workspaceId_ has a value, which the dereferences below rely on.
QCoro::Task<void> MoveToWorkspaceSheetModel::move() {
    if (!canMove() || !app_) co_return;
    QPointer<MoveToWorkspaceSheetModel> self(this);
    // The selection may be hidden by a later search; it is still the one moved to, as long as
    // the host still has it.
    auto* h = app_->hosts()->host(chat_.hostId);
    if (!h || !h->workspaces().contains(*workspaceId_)) {
        error_ = QStringLiteral("That workspace is no longer on the host.");
        emit changed();
        co_return;
    }
    moving_ = true;
    emit changed();
    // The temporary controller lives to the end of this full expression, across the suspension.
    // Keeping the task and awaiting it in a later statement would leave the coroutine with a
    // destroyed controller. An empty text counts as success.
    const QString failure = co_await mgkit::failureOf(FreeChatsController(*app_).move(chat_, *workspaceId_));
    if (!self) co_return;
    moving_ = false;
    if (failure.isEmpty()) {
        emit finished();
    } else {
        error_ = failure;
    }
    emit changed();
}

} // namespace mgdesktop
