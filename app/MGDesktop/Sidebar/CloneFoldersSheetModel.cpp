/*
 * Adapts the folder editor to Qt types: reads convert its strings and lists, writes and actions
 * are passed on to it. No sheet state is stored here, so a change becomes visible when the editor
 * emits its own signal, which is relayed.
 */
#include "MGDesktop/Sidebar/CloneFoldersSheetModel.hpp"

#include "MGDesktop/Sidebar/EditorSheet.hpp"

#include "MGKit/Records/Coding.hpp"

namespace mgdesktop {

using mgkit::qs;

CloneFoldersSheetModel::CloneFoldersSheetModel(std::unique_ptr<mgkit::CloneFoldersEditorModel> editor, QObject* parent)
    : QObject(parent), editor_(std::move(editor)) {
    connect(editor_.get(), &mgkit::CloneFoldersEditorModel::changed, this, &CloneFoldersSheetModel::changed);
}

CloneFoldersSheetModel::~CloneFoldersSheetModel() = default;

QString CloneFoldersSheetModel::title() const { return CloneFoldersText::title(qs(editor_->projectTitle())); }

QStringList CloneFoldersSheetModel::choices() const {
    QStringList out;
    for (auto c : mgkit::allCloneFoldersChoices) out << qs(mgkit::title(c));
    return out;
}

// The enum value serves as the index into choices(), while setChoice() indexes the array of
// choices; the enum's values must therefore match the array's order, starting at 0.
int CloneFoldersSheetModel::choice() const { return static_cast<int>(editor_->choice()); }

void CloneFoldersSheetModel::setChoice(int index) {
    // An index outside the array is ignored, including the -1 a Qt combo box uses for no
    // selection.
    if (index < 0 || index >= static_cast<int>(mgkit::allCloneFoldersChoices.size())) return;
    editor_->setChoice(mgkit::allCloneFoldersChoices[static_cast<std::size_t>(index)]);
}

QStringList CloneFoldersSheetModel::folders() const {
    QStringList out;
    for (const auto& f : editor_->folders()) out << qs(f);
    return out;
}

QString CloneFoldersSheetModel::newFolder() const { return qs(editor_->newFolder()); }
void CloneFoldersSheetModel::setNewFolder(const QString& text) { editor_->setNewFolder(text.toStdString()); }
QString CloneFoldersSheetModel::error() const { return editor_->error() ? qs(*editor_->error()) : QString(); }

void CloneFoldersSheetModel::addFolder() {
    // The check is repeated here because a key press can arrive while the button is disabled.
    if (editor_->canAddFolder()) editor_->addFolder();
}

void CloneFoldersSheetModel::removeFolder(const QString& folder) { editor_->removeFolder(folder.toStdString()); }

void CloneFoldersSheetModel::save() {
    // A second request during a running save does nothing, so one save is under way at a time.
    if (editor_->isSaving()) return;
    saveAndClose(this);
}

} // namespace mgdesktop
