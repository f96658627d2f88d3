// The editor's requests besides saving: the project's branches, the agent's slash commands and
// the check test. A reply is kept only while the draft still asks for what it answers.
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

QCoro::Task<void> ScheduleEditorModel::loadBranches() {
    QPointer<ScheduleEditorModel> self(this);
    QPointer<HostModel> h(host());
    const auto key = branchesKey();
    const auto ask = ++branchesAsk_;
    branchesAsked_ = key;
    const auto id = projectId;
    std::optional<std::vector<GitBranch>> got;
    QString failure;
    try {
        if (!h) throw HostConnectionError::closed();
        got = co_await h->branches(id);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    // A later load, or another host or project, has taken over.
    if (!self || self->branchesAsk_ != ask || self->branchesKey() != key) co_return;
    if (!got) {
        self->setError(failure);
        co_return;
    }
    self->branches_ = std::move(*got);
    emit self->choicesChanged();
    emit self->changed();
}

QCoro::Task<void> ScheduleEditorModel::loadCommands() {
    QPointer<ScheduleEditorModel> self(this);
    QPointer<HostModel> h(host());
    const auto key = commandsKey();
    const auto ask = ++commandsAsk_;
    commandsAsked_ = key;
    const auto agent = agentId, project = projectId;
    std::optional<std::vector<AvailableCommand>> got;
    QString failure;
    try {
        if (!h) throw HostConnectionError::closed();
        got = co_await h->agentCommands(agent, project);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self || self->commandsAsk_ != ask || self->commandsKey() != key) co_return;
    if (!got) {
        self->setError(failure);
        co_return;
    }
    self->commands_ = std::move(*got);
    self->suggestions_->setCommands(self->commands_);
    emit self->changed();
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
