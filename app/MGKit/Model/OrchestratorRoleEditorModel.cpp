/*
 * Holds the form's values between reading a workspace's role and sending it back. The constructor
 * copies the existing role, or defaultRole() when there is none, into plain fields; role() builds
 * a role from those fields again, and save() hands it to the host through saveEditor(). Absent
 * texts become empty strings on the way in, and blank ones become absent on the way out.
 */
#include "MGKit/Model/OrchestratorRoleEditorModel.hpp"

namespace mgkit {

namespace {
// The order a file browser gives names: case folded, runs of digits by their value. Done here
// because QCollator's numeric mode needs ICU, which the C locale lacks.
int naturalCompare(const QString& a, const QString& b) {
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ei = i, ej = j;
            while (ei < a.size() && a[ei].isDigit()) ++ei;
            while (ej < b.size() && b[ej].isDigit()) ++ej;
            // Once leading zeros are gone, the longer run is the larger number, so 2 sorts before
            // 10 without a conversion that could overflow. One digit is kept, so 000 still
            // compares as 0, and 007 equals 7.
            auto da = a.mid(i, ei - i), db = b.mid(j, ej - j);
            while (da.size() > 1 && da.front() == u'0') da.remove(0, 1);
            while (db.size() > 1 && db.front() == u'0') db.remove(0, 1);
            if (da.size() != db.size()) return da.size() < db.size() ? -1 : 1;
            if (int c = da.compare(db); c != 0) return c;
            i = ei, j = ej;
            continue;
        }
        if (int c = QString(a[i]).compare(QString(b[j]), Qt::CaseInsensitive); c != 0) return c;
        ++i, ++j;
    }
    // At least one text is used up here. The one with characters left sorts later, so "chat" comes
    // before "chat 2"; 0 means both ended together.
    return (a.size() - i > 0) - (b.size() - j > 0);
}

std::optional<std::string> nonBlank(const std::string& text) {
    auto t = QString::fromStdString(text).trimmed();
    if (t.isEmpty()) return std::nullopt;
    return t.toStdString();
}
} // namespace

OrchestratorRole OrchestratorRoleEditorModel::defaultRole() {
    OrchestratorRole r;
    r.intake = mg_proto::domain::InboxIntake{};
    r.rollover = mg_proto::domain::Rollover{150'000, RolloverMode::Fresh, true};
    return r;
}

OrchestratorRoleEditorModel::OrchestratorRoleEditorModel(HostModel& host, const Workspace& workspace, QObject* parent)
    : QObject(parent), host_(&host), workspaceId_(workspace.id), isNew_(!workspace.orchestratorRole) {
    const auto r = workspace.orchestratorRole.value_or(defaultRole());
    responsibility_ = r.responsibility.value_or("");
    instructions_ = r.instructions.value_or("");
    intake_ = r.intake;
    rolloverAtTokens_ = r.rollover.atTokens;
    rolloverMode_ = r.rollover.mode;
    archivesPreviousChat_ = r.rollover.archivePrevious;
}

std::vector<AgentSession> OrchestratorRoleEditorModel::intakeChoices() const {
    // host_ turns null when the host is destroyed, and then there is nothing to choose from.
    if (!host_) return {};
    auto chats = host_->sessionsIn(workspaceId_);
    std::stable_sort(chats.begin(), chats.end(), [](const AgentSession& a, const AgentSession& b) {
        return naturalCompare(QString::fromStdString(a.title), QString::fromStdString(b.title)) < 0;
    });
    return chats;
}

OrchestratorRole OrchestratorRoleEditorModel::role() const {
    OrchestratorRole r;
    r.responsibility = nonBlank(responsibility_);
    r.instructions = nonBlank(instructions_);
    r.intake = intake_;
    r.rollover = mg_proto::domain::Rollover{rolloverAtTokens_, rolloverMode_, archivesPreviousChat_};
    return r;
}

QCoro::Task<bool> OrchestratorRoleEditorModel::save() {
    // role() is called inside the lambda, so it reads the fields at the moment the lambda runs.
    return saveEditor(this, saving_, host_, [this](HostModel& h) { return h.setOrchestratorRole(role(), workspaceId_); });
}

} // namespace mgkit

