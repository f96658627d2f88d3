/*
 * Backs the screen that starts a chat: it holds the chosen workspace, agent and account and owns
 * the composer for text and uploads. A change of host or workspace goes through rebuild(), which
 * makes a new composer and resets the choices. send() runs start() as a coroutine that creates the
 * session, sends the prompt and then clears what was sent; the outcome is reported by the started
 * or failed signal. The model can go away while requests travel, so the coroutines reach it
 * through guarded pointers.
 */
#include "MGKit/Chat/NewChatComposer.hpp"

#include <QFileInfo>

#include "MGKit/Client/HostConnectionError.hpp"
#include "MGKit/Records/ClaudeAccounts.hpp"
#include "MGKit/Records/RateLimitSources.hpp"

namespace mgkit {

// There is no composer until setHost() brings a host, and start() throws until then.
NewChatComposerModel::NewChatComposerModel(QObject* parent)
    : QObject(parent), clock_(Clock::system()), chips_(new ComposerChipsModel(this)), suggestions_(new SuggestionListModel(this)) {}

// Members are initialised in the order of their declaration, so workspaceId_ must stand before
// fixedWorkspace_: the id has to be read before the workspace is moved from.
NewChatComposerModel::NewChatComposerModel(HostModel* host, Workspace workspace, Clock& clock, QObject* parent)
    : QObject(parent), host_(host), workspaceId_(workspace.id), fixedWorkspace_(std::move(workspace)), clock_(clock),
      chips_(new ComposerChipsModel(this)), suggestions_(new SuggestionListModel(this)) {
    rebuild();
}

NewChatComposerModel::~NewChatComposerModel() {
    // QObject drops its connections only after the members here are destroyed, so they are cut
    // first and no signal reaches a half-destroyed model.
    for (auto& c : watches_) disconnect(c);
}

void NewChatComposerModel::setHost(HostModel* host) {
    // Setting the same host again must not rebuild, as that would throw away the typed text.
    if (host_ == host) return;
    host_ = host;
    rebuild();
    emit inputsChanged();
}

void NewChatComposerModel::setWorkspaceId(const QString& id) {
    if (workspaceIdText() == id) return;
    workspaceId_ = id.toStdString();
    // workspace() prefers the fixed workspace, so it would go on hiding the new id if it stayed.
    fixedWorkspace_.reset();
    rebuild();
    emit inputsChanged();
}

// Without a fixed workspace the id is looked up on each call, so the answer follows the host's
// current data; an id the host does not know gives none.
std::optional<Workspace> NewChatComposerModel::workspace() const {
    if (fixedWorkspace_) return fixedWorkspace_;
    if (!host_) return std::nullopt;
    auto it = host_->workspaces().find(workspaceId_);
    if (it == host_->workspaces().end()) return std::nullopt;
    return it->second;
}

// Each screen starts afresh: a new composer uploading to the host (no chat yet, so no draft).
void NewChatComposerModel::rebuild() {
    for (auto& c : watches_) disconnect(c);
    watches_.clear();
    // A session made for the former host or workspace must not receive the next prompt.
    made_.reset();
    composer_.reset();
    if (host_) composer_ = std::make_unique<ComposerModel>(UploadDestination{host_, std::nullopt}, clock_);
    chips_->bind(composer_.get(), nullptr);
    suggestions_->bind(composer_.get(), host_);
    if (composer_) watches_.push_back(connect(composer_.get(), &ComposerModel::stateChanged, this, &NewChatComposerModel::stateChanged));
    if (host_) {
        for (auto signal : {&HostModel::infoChanged, &HostModel::claudeAccountsChanged, &HostModel::workspacesChanged})
            watches_.push_back(connect(host_, signal, this, &NewChatComposerModel::stateChanged));
        // The host reports its agents after the screen opened (or again after a restart): until
        // the person picks one, the chat goes to the agent the host now names first.
        watches_.push_back(connect(host_, &HostModel::infoChanged, this, &NewChatComposerModel::followDefaultAgent));
    }
    applyDefaults();
    emit stateChanged();
}

void NewChatComposerModel::applyDefaults() {
    // Clearing this lets followDefaultAgent() change the agent again.
    agentChosen_ = false;
    agentId_ = host_ ? host_->defaultAgentId() : std::string("claude");
    accountTag_.clear();
    if (host_) {
        const auto ws = workspace();
        // Finds a project of the host, or null for an unknown id. The pointer leads into the
        // host's own map and is meant for use during the call below.
        auto project = [h = host_.data()](const std::string& id) -> const Project* {
            auto p = h->projects().find(id);
            return p == h->projects().end() ? nullptr : &p->second;
        };
        accountTag_ = ClaudeAccountText::tag(
            newChatAccountId(project, host_->claudeAccounts(), ws ? std::optional(ws->projectId) : std::nullopt));
    }
    emit choiceChanged();
}

QString NewChatComposerModel::title(const Workspace& workspace) {
    // A workspace without a branch is named by the last folder of its path: "/w/trees/fix-login"
    // gives "fix-login".
    const QString where = workspace.branch ? QString::fromStdString(*workspace.branch)
                                           : QFileInfo(QString::fromStdString(workspace.worktreePath)).fileName();
    return QStringLiteral("What should we do in ") + where + QLatin1Char('?');
}

QString NewChatComposerModel::title() const {
    auto ws = workspace();
    return ws ? title(*ws) : QString();
}

void NewChatComposerModel::followDefaultAgent() {
    // An agent picked by the person is kept, whatever the host reports later.
    if (agentChosen_ || !host_) return;
    auto id = host_->defaultAgentId();
    if (id == agentId_) return;
    agentId_ = std::move(id);
    emit choiceChanged();
}

void NewChatComposerModel::setAgentId(const QString& id) {
    // Set before the comparison: picking the agent that is already shown is a choice too and stops
    // it from following the host.
    agentChosen_ = true;
    if (agentIdText() == id) return;
    agentId_ = id.toStdString();
    emit choiceChanged();
}

void NewChatComposerModel::setAccountTag(const QString& tag) {
    if (accountTag_ == tag) return;
    accountTag_ = tag;
    emit choiceChanged();
}

std::vector<AgentDefinition> NewChatComposerModel::agents() const { return host_ ? host_->agents() : std::vector<AgentDefinition>{}; }

// Empty when the host's list has no agent with the chosen id.
QString NewChatComposerModel::agentName() const {
    for (const auto& a : agents())
        if (a.id == agentId_) return QString::fromStdString(a.name);
    return {};
}

QVariantList NewChatComposerModel::agentList() const {
    QVariantList out;
    for (const auto& a : agents())
        out << QVariantMap{{QStringLiteral("id"), QString::fromStdString(a.id)}, {QStringLiteral("name"), QString::fromStdString(a.name)}};
    return out;
}

bool NewChatComposerModel::offersAccounts() const { return host_ && !host_->claudeAccounts().accounts.empty(); }

QVariantList NewChatComposerModel::accountChoices() const {
    QVariantList out;
    if (!offersAccounts()) return out;
    for (const auto& c : choices(host_->claudeAccounts()))
        out << QVariantMap{{QStringLiteral("tag"), ClaudeAccountText::tag(c.accountId)}, {QStringLiteral("title"), c.title}};
    return out;
}

// The index refers to accountChoices() in its present order; -1 means that the tag is not among
// the accounts offered.
int NewChatComposerModel::accountIndex() const {
    const auto list = accountChoices();
    for (int i = 0; i < list.size(); ++i)
        if (list[i].toMap().value(QStringLiteral("tag")).toString() == accountTag_) return i;
    return -1;
}

std::optional<ChatAccount> NewChatComposerModel::account() const {
    // When the host has no accounts the session is requested without one, whatever tag is set.
    if (!offersAccounts()) return std::nullopt;
    return ChatAccount{ClaudeAccountText::accountId(accountTag_)};
}

void NewChatComposerModel::setActionError(const QString& text) {
    if (actionError_ == text) return;
    actionError_ = text;
    emit actionErrorChanged();
}

QCoro::Task<AgentSession> NewChatComposerModel::start() {
    // Each of the three objects may be destroyed during a co_await, so they are held by pointers
    // that turn null.
    QPointer<NewChatComposerModel> self(this);
    QPointer<HostModel> host = host_;
    QPointer<ComposerModel> composer = composer_.get();
    if (!host || !composer) throw HostConnectionError::closed();
    // What is sent is taken now: text typed while the requests travel stays for later.
    const auto content = composer->content().promptContent();
    const QString sentText = composer->text().trimmed();
    const auto sentUploads = composer->attachments();
    const auto account = this->account();
    const auto agent = agentId_;
    const auto ws = workspaceId_;
    composer->setSending(true);
    try {
        AgentSession chat;
        // If an earlier attempt created the session but its prompt failed, the next one prompts
        // that same session; creating another would leave an empty chat behind with each retry.
        if (made_) {
            chat = *made_;
        } else {
            chat = co_await host->createSession(ws, agent, account);
            if (self) made_ = chat;
        }
        co_await host->prompt(chat.id, content);
        // Forgotten only once the prompt has gone through, so the next send opens a new chat.
        if (self) made_.reset();
        if (composer) {
            // Only what was sent goes; what was added meanwhile stays.
            if (composer->text().trimmed() == sentText) composer->setText(QString());
            auto left = composer->attachments();
            // Uploads are matched by id against the list taken at the start, so one added during
            // sending stays staged.
            std::erase_if(left, [&](const auto& u) {
                return std::any_of(sentUploads.begin(), sentUploads.end(), [&](const auto& s) { return s->id() == u->id(); });
            });
            composer->setAttachments(std::move(left));
            composer->setSelection(std::nullopt);
            composer->setSending(false);
        }
        co_return chat;
    } catch (...) {
        // Text and uploads are left in place for another try, and the exception goes on to send().
        if (composer) composer->setSending(false);
        throw;
    }
}

void NewChatComposerModel::send() {
    if (!canSend()) return;
    // The pointer is a parameter and not a capture: parameters are copied into the coroutine's
    // frame, while captures would live in the lambda, which is gone once send() returns.
    auto run = [](QPointer<NewChatComposerModel> self) -> QCoro::Task<void> {
        try {
            auto chat = co_await self->start();
            // The model may have been destroyed while start() was waiting, so it is tested again
            // here and in the handler.
            if (self) {
                self->setActionError({});
                emit self->started(QString::fromStdString(chat.id));
            }
        } catch (const std::exception& e) {
            if (self) {
                self->setActionError(QString::fromUtf8(e.what()));
                emit self->failed(QString::fromUtf8(e.what()));
            }
        }
    };
    // A QCoro task starts at once and runs on without its Task object, so the result can be
    // dropped. Exceptions derived from std::exception are handled inside, as no caller waits for
    // them.
    run(this);
}

} // namespace mgkit
