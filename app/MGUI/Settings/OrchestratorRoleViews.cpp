/*
 * Presents an orchestrator role editor to QML as plain strings, numbers and lists, and writes the
 * form's input back to it. The editor is either handed in by the caller or built here from a host
 * and a workspace id; the getters read through editor_ and give empty values while there is none.
 * Edits go straight to the editor, whose changed signal is passed on as the form's own. Saving is
 * asynchronous and ends in saved() if it succeeds.
 */
#include "MGUI/Settings/OrchestratorRoleViews.hpp"

#include <algorithm>

#include <QVariantMap>

#include "MGKit/ChatTabs/ChatTabBarModel.hpp"
#include "MGKit/Records/Coding.hpp"
#include "MGKit/Records/RateLimits.hpp"
#include "MGKit/Records/Sessions.hpp"

namespace mgui {

using mgkit::qs;
namespace dom = mg_proto::domain;

QString OrchestratorRoleText::title(bool isNew) { return isNew ? newTitle : editTitle; }
QString OrchestratorRoleText::rolloverThreshold(std::int64_t tokens) { return QStringLiteral("At ") + mgkit::tokensLabel(tokens); }

// Works on an editor the caller owns. adopted_ makes setHost and setWorkspaceId do nothing
// afterwards, so the form cannot swap that editor for one of its own.
OrchestratorRoleFormModel::OrchestratorRoleFormModel(mgkit::OrchestratorRoleEditorModel& editor, mgkit::HostModel* host,
                                                     QObject* parent)
    : QObject(parent), workspaceId_(qs(editor.workspaceId())), editor_(&editor), adopted_(true) {
    follow(host);
    connect(&editor, &mgkit::OrchestratorRoleEditorModel::changed, this, &OrchestratorRoleFormModel::changed);
}

void OrchestratorRoleFormModel::follow(mgkit::HostModel* host) {
    if (host_) disconnect(host_, nullptr, this, nullptr);
    host_ = host;
    // The chat choices follow the workspace's chats while the form is open.
    if (host_) connect(host_, &mgkit::HostModel::sessionsChanged, this, &OrchestratorRoleFormModel::changed);
}

void OrchestratorRoleFormModel::setHost(mgkit::HostModel* host) {
    if (host == host_ || adopted_) return;
    follow(host);
    rebuild();
}

void OrchestratorRoleFormModel::setWorkspaceId(const QString& id) {
    if (id == workspaceId_ || adopted_) return;
    workspaceId_ = id;
    rebuild();
}

// Host and workspace id may be set in either order: the first call finds no workspace and leaves
// the form without an editor, the second builds it. Changing either later destroys the old editor
// along with its unsaved input.
void OrchestratorRoleFormModel::rebuild() {
    owned_.reset();
    if (host_) {
        auto it = host_->workspaces().find(workspaceId_.toStdString());
        if (it != host_->workspaces().end()) {
            owned_ = std::make_unique<mgkit::OrchestratorRoleEditorModel>(*host_, it->second);
            connect(owned_.get(), &mgkit::OrchestratorRoleEditorModel::changed, this, &OrchestratorRoleFormModel::changed);
        }
    }
    // Must come before the signals, since their receivers read the form again through editor_. It
    // becomes null when no workspace was found.
    editor_ = owned_.get();
    emit editorChanged();
    emit changed();
}

QString OrchestratorRoleFormModel::title() const { return editor_ ? OrchestratorRoleText::title(editor_->isNew()) : QString(); }
QString OrchestratorRoleFormModel::responsibility() const { return editor_ ? qs(editor_->responsibility()) : QString(); }
// Emits nothing itself; the form's changed signal follows from the editor's, connected when the
// editor was set up.
void OrchestratorRoleFormModel::setResponsibility(const QString& v) {
    if (editor_) editor_->setResponsibility(v.toStdString());
}
QString OrchestratorRoleFormModel::instructions() const { return editor_ ? qs(editor_->instructions()) : QString(); }
void OrchestratorRoleFormModel::setInstructions(const QString& v) {
    if (editor_) editor_->setInstructions(v.toStdString());
}

namespace {
// The text form of an intake that choose() reads back: a chat with id "a1" becomes "chat:a1". The
// last line relies on ChatIntake being the one alternative left; with any other, std::get would
// throw.
QString intakeKey(const dom::Intake& intake) {
    if (std::holds_alternative<dom::InboxIntake>(intake)) return QStringLiteral("inbox");
    if (std::holds_alternative<dom::MostRecentIntake>(intake)) return QStringLiteral("mostRecent");
    return QStringLiteral("chat:") + qs(std::get<dom::ChatIntake>(intake).sessionId);
}
} // namespace

QString OrchestratorRoleFormModel::intake() const { return editor_ ? intakeKey(editor_->intake()) : QString(); }

QVariantList OrchestratorRoleFormModel::chats() const {
    QVariantList out;
    if (editor_)
        for (const auto& s : editor_->intakeChoices())
            out << QVariantMap{{"id", qs(s.id)},
                               {"title", qs(s.title)},
                               {"intake", QStringLiteral("chat:") + qs(s.id)},
                               {"states", mgkit::stateIconNames(mgkit::stateStack(s))},
                               {"statesLabel", qs(mgkit::stateStack(s).label())}};
    return out;
}

QString OrchestratorRoleFormModel::thresholdText() const {
    return editor_ ? OrchestratorRoleText::rolloverThreshold(std::int64_t(editor_->rolloverAtTokens())) : QString();
}
bool OrchestratorRoleFormModel::canLower() const {
    // Compared as signed numbers, like the limits, and strict, so the control stops exactly at the
    // minimum.
    return editor_ && std::int64_t(editor_->rolloverAtTokens()) > mgkit::rolloverMinAtTokens;
}
bool OrchestratorRoleFormModel::canRaise() const {
    return editor_ && std::int64_t(editor_->rolloverAtTokens()) < mgkit::rolloverMaxAtTokens;
}

QStringList OrchestratorRoleFormModel::modes() const {
    QStringList out;
    for (auto m : mgkit::allRolloverModes) out << mgkit::title(m);
    return out;
}

// Index into the same list that modes() shows, so the two must keep one order. -1 means there is
// no editor.
int OrchestratorRoleFormModel::modeIndex() const {
    if (!editor_) return -1;
    const auto& all = mgkit::allRolloverModes;
    return int(std::find(all.begin(), all.end(), editor_->rolloverMode()) - all.begin());
}

void OrchestratorRoleFormModel::setModeIndex(int i) {
    // The range check also drops the -1 that stands for no selection.
    if (editor_ && i >= 0 && i < int(mgkit::allRolloverModes.size())) editor_->setRolloverMode(mgkit::allRolloverModes[std::size_t(i)]);
}

bool OrchestratorRoleFormModel::archivesPreviousChat() const { return editor_ && editor_->archivesPreviousChat(); }
void OrchestratorRoleFormModel::setArchivesPreviousChat(bool on) {
    if (editor_) editor_->setArchivesPreviousChat(on);
}
bool OrchestratorRoleFormModel::showsArchive() const {
    return editor_ && editor_->rolloverMode() != mgkit::RolloverMode::Compact;
}
QString OrchestratorRoleFormModel::error() const { return editor_ && editor_->error() ? qs(*editor_->error()) : QString(); }
bool OrchestratorRoleFormModel::canSave() const { return editor_ && editor_->canSave(); }

// The keys are the names under which QML looks the texts up, so renaming one here means renaming
// it there.
QVariantMap OrchestratorRoleFormModel::texts() {
    namespace T = OrchestratorRoleText;
    return {{"responsibility", T::responsibility},
            {"responsibilityPrompt", T::responsibilityPrompt},
            {"intake", T::intake},
            {"inboxChat", T::inboxChat},
            {"inboxHint", T::inboxHint},
            {"mostRecentChat", T::mostRecentChat},
            {"mostRecentHint", T::mostRecentHint},
            {"workspaceChats", T::workspaceChats},
            {"rollover", T::rollover},
            {"rolloverMode", T::rolloverMode},
            {"archivePrevious", T::archivePrevious},
            {"footnote", T::footnote},
            {"instructions", T::instructions},
            {"instructionsPrompt", T::instructionsPrompt},
            {"instructionsFootnote", T::instructionsFootnote},
            {"rolloverFootnote", T::rolloverFootnote},
            {"save", T::save}};
}

void OrchestratorRoleFormModel::choose(const QString& intake) {
    if (!editor_) return;
    // Text that matches none of the three forms leaves the intake as it was. For a chat, mid(5)
    // cuts the five characters of "chat:", so "chat:a1" gives "a1".
    if (intake == QLatin1String("inbox")) editor_->setIntake(dom::InboxIntake{});
    else if (intake == QLatin1String("mostRecent")) editor_->setIntake(dom::MostRecentIntake{});
    else if (intake.startsWith(QLatin1String("chat:"))) editor_->setIntake(dom::ChatIntake{intake.mid(5).toStdString()});
}

// The sign of `by` alone counts: 1 and 3 both move up one step.
void OrchestratorRoleFormModel::step(int by) {
    if (!editor_ || by == 0) return;
    const auto now = std::int64_t(editor_->rolloverAtTokens());
    // Signed arithmetic lets a step below zero reach the clamp instead of wrapping around. From
    // half a step under the maximum, one step up lands on the maximum, and the next step down
    // lands a full step below it.
    const auto next = std::clamp(now + (by > 0 ? 1 : -1) * mgkit::rolloverAtTokensStep, mgkit::rolloverMinAtTokens,
                                 mgkit::rolloverMaxAtTokens);
    editor_->setRolloverAtTokens(std::uint64_t(next));
}

void OrchestratorRoleFormModel::save() {
    if (!editor_ || !editor_->canSave()) return;
    auto task = [](QPointer<OrchestratorRoleFormModel> self, mgkit::OrchestratorRoleEditorModel* editor) -> QCoro::Task<void> {
        // Taken before the wait, while the editor is known to exist. If the editor is destroyed
        // meanwhile, as rebuild() does with an owned one, saved() is not emitted for a form that
        // has moved on.
        QPointer<mgkit::OrchestratorRoleEditorModel> guard(editor);
        const bool ok = co_await editor->save();
        if (self && guard && ok) emit self->saved();
    };
    task(this, editor_);
}

} // namespace mgui
