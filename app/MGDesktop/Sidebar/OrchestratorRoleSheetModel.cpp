#include "MGDesktop/Sidebar/OrchestratorRoleSheetModel.hpp"

#include <array>

#include "MGDesktop/Sidebar/EditorSheet.hpp"
#include "MGKit/Records/Coding.hpp"

namespace mgdesktop {

namespace {

using mgkit::qs;
using Mode = mgkit::OrchestratorRoleEditorModel::RolloverMode;
constexpr std::array<std::pair<Mode, const char*>, 3> modes{{{Mode::Fresh, "Fresh Chat"}, {Mode::Fork, "Fork"}, {Mode::Compact, "Compact"}}};

} // namespace

OrchestratorRoleSheetModel::OrchestratorRoleSheetModel(std::unique_ptr<mgkit::OrchestratorRoleEditorModel> editor, QObject* parent)
    : QObject(parent), editor_(std::move(editor)) {
    connect(editor_.get(), &mgkit::OrchestratorRoleEditorModel::changed, this, &OrchestratorRoleSheetModel::changed);
}

OrchestratorRoleSheetModel::~OrchestratorRoleSheetModel() = default;

QString OrchestratorRoleSheetModel::responsibility() const { return qs(editor_->responsibility()); }
QString OrchestratorRoleSheetModel::instructions() const { return qs(editor_->instructions()); }
QString OrchestratorRoleSheetModel::error() const { return editor_->error() ? qs(*editor_->error()) : QString(); }

QStringList OrchestratorRoleSheetModel::intakeChoices() const {
    QStringList out{QStringLiteral("Inbox"), QStringLiteral("Most Recent Chat")};
    for (const auto& s : editor_->intakeChoices()) out << (s.title.empty() ? QStringLiteral("New Chat") : qs(s.title));
    return out;
}

int OrchestratorRoleSheetModel::intakeIndex() const {
    const auto& intake = editor_->intake();
    if (std::holds_alternative<mg_proto::domain::InboxIntake>(intake)) return 0;
    if (std::holds_alternative<mg_proto::domain::MostRecentIntake>(intake)) return 1;
    const auto& chat = std::get<mg_proto::domain::ChatIntake>(intake);
    const auto choices = editor_->intakeChoices();
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (choices[i].id == chat.sessionId) return static_cast<int>(i) + 2;
    return 0;
}

void OrchestratorRoleSheetModel::setIntakeIndex(int index) {
    if (index == 0) return editor_->setIntake(mg_proto::domain::InboxIntake{});
    if (index == 1) return editor_->setIntake(mg_proto::domain::MostRecentIntake{});
    const auto choices = editor_->intakeChoices();
    if (index < 2 || index - 2 >= static_cast<int>(choices.size())) return;
    mg_proto::domain::ChatIntake chat;
    chat.sessionId = choices[static_cast<std::size_t>(index - 2)].id;
    editor_->setIntake(chat);
}

QStringList OrchestratorRoleSheetModel::rolloverModes() const {
    QStringList out;
    for (const auto& [mode, title] : modes) out << QString::fromLatin1(title);
    return out;
}

int OrchestratorRoleSheetModel::rolloverModeIndex() const {
    for (std::size_t i = 0; i < modes.size(); ++i)
        if (modes[i].first == editor_->rolloverMode()) return static_cast<int>(i);
    return 0;
}

void OrchestratorRoleSheetModel::setRolloverModeIndex(int index) {
    if (index < 0 || index >= static_cast<int>(modes.size())) return;
    editor_->setRolloverMode(modes[static_cast<std::size_t>(index)].first);
}

void OrchestratorRoleSheetModel::save() {
    if (!editor_->canSave()) return;
    saveAndClose(this);
}

} // namespace mgdesktop
