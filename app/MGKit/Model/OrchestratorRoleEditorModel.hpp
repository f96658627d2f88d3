#pragma once
// The form that gives a workspace an orchestrator role or edits the one it has. Nothing reaches
// the host before save(); the host validates the values.

#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include "MGKit/Model/EditorSave.hpp"
#include "MGKit/Model/HostModel.hpp"

namespace mgkit {

class OrchestratorRoleEditorModel : public QObject {
    Q_OBJECT
public:
    using Intake = mg_proto::domain::Intake;
    using RolloverMode = mg_proto::domain::RolloverMode;

    OrchestratorRoleEditorModel(HostModel& host, const Workspace& workspace, QObject* parent = nullptr);
    // No responsibility or instructions, intake from the inbox, a fresh chat at 150000 tokens,
    // the previous one archived.
    static OrchestratorRole defaultRole();

    const std::string& workspaceId() const noexcept { return workspaceId_; }
    bool isNew() const noexcept { return isNew_; }
    const std::string& responsibility() const noexcept { return responsibility_; }
    void setResponsibility(std::string v) { assign(responsibility_, std::move(v)); }
    const std::string& instructions() const noexcept { return instructions_; }
    void setInstructions(std::string v) { assign(instructions_, std::move(v)); }
    const Intake& intake() const noexcept { return intake_; }
    void setIntake(Intake v) { assign(intake_, std::move(v)); }
    std::uint64_t rolloverAtTokens() const noexcept { return rolloverAtTokens_; }
    void setRolloverAtTokens(std::uint64_t v) { assign(rolloverAtTokens_, v); }
    RolloverMode rolloverMode() const noexcept { return rolloverMode_; }
    void setRolloverMode(RolloverMode v) { assign(rolloverMode_, v); }
    bool archivesPreviousChat() const noexcept { return archivesPreviousChat_; }
    void setArchivesPreviousChat(bool v) { assign(archivesPreviousChat_, v); }
    bool isSaving() const noexcept { return saving_.isSaving; }
    const std::optional<std::string>& error() const noexcept { return saving_.error; }

    // The workspace's chats, by title in the order a file browser uses.
    std::vector<AgentSession> intakeChoices() const;
    OrchestratorRole role() const;
    bool canSave() const noexcept { return !saving_.isSaving; }
    QCoro::Task<bool> save();

signals:
    void changed();

private:
    // A write of an equal value notifies nobody.
    template <class T>
    void assign(T& field, T value) {
        if (field == value) return;
        field = std::move(value);
        emit changed();
    }

    QPointer<HostModel> host_;
    std::string responsibility_, instructions_;
    Intake intake_;
    std::uint64_t rolloverAtTokens_ = 0;
    RolloverMode rolloverMode_ = RolloverMode::Fresh;
    bool archivesPreviousChat_ = true;
    std::string workspaceId_;
    bool isNew_ = false;
    EditorSaveState saving_;
};

} // namespace mgkit
