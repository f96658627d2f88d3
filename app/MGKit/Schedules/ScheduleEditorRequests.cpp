// The editor's requests besides saving: the project's branches, the agent's slash commands and
// the check test. A reply is kept only while the draft still asks for what it answers.
#include <functional>

#include "MGKit/Client/HostConnectionError.hpp"
#include "MGKit/Schedules/ScheduleEditorModel.hpp"

namespace mgkit {

void ScheduleEditorModel::activate() {
    if (active_) return;
    active_ = true;
    reload();
}

void ScheduleEditorModel::reload() {
    if (!active_) return;
    if (commandsAsked_ != commandsKey()) loadCommands();
    if (targetKind == TargetKind::newWorktree && branchesAsked_ != branchesKey()) loadBranches();
}

namespace {

// One load that a later load, or a draft that has moved to another key, takes over: the reply
// comes back only while the load is still the latest for the key the draft has now.
template <class T>
QCoro::Task<std::optional<T>> keyedLoad(QPointer<ScheduleEditorModel> self, std::uint64_t& latest,
                                        std::function<std::string()> key,
                                        std::function<QCoro::Task<T>(HostModel&)> request,
                                        std::function<void(QString)> failed) {
    // The caller's functions are copied into this frame; `latest` is read only while self lives.
    QPointer<HostModel> h(self->host());
    const auto asked = key();
    const auto ask = ++latest;
    std::optional<T> got;
    QString failure;
    try {
        if (!h) throw HostConnectionError::closed();
        got = co_await request(*h);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self || latest != ask || key() != asked) co_return std::nullopt;
    if (!got) failed(failure);
    co_return got;
}

} // namespace

QCoro::Task<void> ScheduleEditorModel::loadBranches() {
    QPointer<ScheduleEditorModel> self(this);
    branchesAsked_ = branchesKey();
    // Named, not temporaries: the compiler's coroutines destroy temporary arguments twice.
    std::function<std::string()> key = [this] { return branchesKey(); };
    std::function<QCoro::Task<std::vector<GitBranch>>(HostModel&)> request = [id = projectId](HostModel& h) {
        return h.branches(id);
    };
    std::function<void(QString)> failed = [this](QString e) { setError(std::move(e)); };
    auto task = keyedLoad(self, branchesAsk_, key, request, failed);
    auto got = co_await std::move(task);
    if (!self || !got) co_return;
    branches_ = std::move(*got);
    emit choicesChanged();
    emit changed();
}

QCoro::Task<void> ScheduleEditorModel::loadCommands() {
    QPointer<ScheduleEditorModel> self(this);
    commandsAsked_ = commandsKey();
    std::function<std::string()> key = [this] { return commandsKey(); };
    std::function<QCoro::Task<std::vector<AvailableCommand>>(HostModel&)> request =
        [agent = agentId, project = projectId](HostModel& h) { return h.agentCommands(agent, project); };
    std::function<void(QString)> failed = [this](QString e) { setError(std::move(e)); };
    auto task = keyedLoad(self, commandsAsk_, key, request, failed);
    auto got = co_await std::move(task);
    if (!self || !got) co_return;
    commands_ = std::move(*got);
    suggestions_->setCommands(commands_);
    emit changed();
}

// The host and the check as sent: a report of another command or host no longer applies.
std::string ScheduleEditorModel::checkKey() const {
    const auto c = check();
    return hostId + '\n' + (c ? c->command + '\n' + std::to_string(c->timeoutSecs) : std::string("-"));
}

QCoro::Task<void> ScheduleEditorModel::testCheck() {
    if (!canTestCheck()) co_return;
    QPointer<ScheduleEditorModel> self(this);
    QPointer<HostModel> h(host());
    testingCheck_ = true;
    checkReport_.reset();
    emit changed();
    const auto key = checkKey();
    const auto sent = settings();
    const auto id = scheduleId_;
    std::optional<ScheduleCheckReport> got;
    QString failure;
    try {
        if (!h) throw HostConnectionError::closed();
        got = co_await h->testScheduleCheck(id, sent);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self) co_return;
    self->testingCheck_ = false;
    if (self->checkKey() != key) {
        emit self->changed();
        co_return;
    }
    if (!got) {
        self->setError(failure);
        co_return;
    }
    self->checkReport_ = std::move(got);
    emit self->changed();
}

void ScheduleEditorModel::startCheckTest() { testCheck(); }

} // namespace mgkit
