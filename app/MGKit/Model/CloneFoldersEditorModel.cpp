/*
 * Holds the editable state of a project's cloneFolders setting: a choice, a list of folders and
 * the text of a folder being added. The constructor splits the stored optional list into choice
 * and folders, and cloneFolders() joins them again for save(). Edits pass through three setters,
 * which emit changed() when a value really differs. The list can be edited entry by entry or as
 * one text, and both ways clean entries with normalised().
 */
#include "MGKit/Model/CloneFoldersEditorModel.hpp"

#include <QRegularExpression>

#include "MGKit/Directory/HostDirectory.hpp"
#include "MGKit/Model/EditorSave.hpp"

namespace mgkit {

std::string_view rawValue(CloneFoldersChoice choice) {
    switch (choice) {
    case CloneFoldersChoice::byProjectType: return "byProjectType";
    case CloneFoldersChoice::none: return "none";
    case CloneFoldersChoice::custom: return "custom";
    }
    // Reached for a value outside the enum, which is treated as the default choice.
    return "byProjectType";
}

std::string_view title(CloneFoldersChoice choice) {
    switch (choice) {
    case CloneFoldersChoice::byProjectType: return "Default (by project type)";
    case CloneFoldersChoice::none: return "None";
    case CloneFoldersChoice::custom: return "Custom";
    }
    return "Default (by project type)";
}

// The inverse of rawValue(): an unknown string gives none rather than the default.
std::optional<CloneFoldersChoice> cloneFoldersChoice(std::string_view raw) {
    for (auto c : allCloneFoldersChoices)
        if (rawValue(c) == raw) return c;
    return std::nullopt;
}

CloneFoldersEditorModel::CloneFoldersEditorModel(HostModel& host, const Project& project, QObject* parent)
    : QObject(parent), host_(&host), projectId_(project.id),
      projectTitle_(project.displayName ? *project.displayName : project.name) {
    // An absent list and an empty one mean different things: absent leaves the choice to the
    // project type, empty means no folders.
    if (!project.cloneFolders) {
        choice_ = CloneFoldersChoice::byProjectType;
    } else if (project.cloneFolders->empty()) {
        choice_ = CloneFoldersChoice::none;
    } else {
        choice_ = CloneFoldersChoice::custom;
        folders_ = *project.cloneFolders;
    }
}

// The folder list is left alone, so switching from custom to another choice and back loses no
// entries.
void CloneFoldersEditorModel::setChoice(CloneFoldersChoice choice) {
    if (choice_ == choice) return;
    choice_ = choice;
    emit changed();
}

void CloneFoldersEditorModel::setFolders(std::vector<std::string> folders) {
    if (folders_ == folders) return;
    folders_ = std::move(folders);
    emit changed();
}

void CloneFoldersEditorModel::setNewFolder(std::string text) {
    if (newFolder_ == text) return;
    newFolder_ = std::move(text);
    emit changed();
}

// Strips spaces and slashes in any mix from both ends and keeps those inside: " /src/lib/ "
// becomes "src/lib", and "/" becomes empty.
std::string CloneFoldersEditorModel::normalised(const std::string& folder) {
    QString s = QString::fromStdString(folder);
    auto trims = [](QChar c) { return c.isSpace() || c == QLatin1Char('/'); };
    qsizetype start = 0, end = s.size();
    while (start < end && trims(s[start])) ++start;
    while (end > start && trims(s[end - 1])) --end;
    return s.mid(start, end - start).toStdString();
}

// Compares the cleaned text, so "src/" counts as a duplicate of "src".
bool CloneFoldersEditorModel::canAddFolder() const {
    const auto f = normalised(newFolder_);
    return !f.empty() && std::find(folders_.begin(), folders_.end(), f) == folders_.end();
}

// Does not check for empty or duplicate text itself; callers ask canAddFolder() first. The list
// changes before the text is cleared, so listeners to the first signal still see the typed text.
void CloneFoldersEditorModel::addFolder() {
    auto folders = folders_;
    folders.push_back(normalised(newFolder_));
    setFolders(std::move(folders));
    setNewFolder({});
}

void CloneFoldersEditorModel::removeFolder(const std::string& folder) {
    // Working on a copy lets setFolders() compare old with new and stay silent when nothing
    // matched. It also keeps the argument valid if it refers to an entry of the list.
    auto folders = folders_;
    std::erase(folders, folder);
    setFolders(std::move(folders));
}

std::string CloneFoldersEditorModel::foldersText() const {
    std::string out;
    for (const auto& f : folders_) {
        if (!out.empty()) out += '\n';
        out += f;
    }
    return out;
}

// The counterpart of foldersText(), but commas and other line breaks separate too. "a, b/"
// followed by a line "/a" gives a and b: the first of equal entries stays, in the order typed.
// Empty text empties the list without touching the choice.
void CloneFoldersEditorModel::setFromText(const std::string& text) {
    static const QRegularExpression separators(QStringLiteral("[,\\n\\x{000B}\\x{000C}\\r\\x{0085}\\x{2028}\\x{2029}]"));
    std::vector<std::string> out;
    for (const auto& piece : QString::fromStdString(text).split(separators, Qt::SkipEmptyParts)) {
        auto f = normalised(piece.toStdString());
        if (!f.empty() && std::find(out.begin(), out.end(), f) == out.end()) out.push_back(std::move(f));
    }
    setFolders(std::move(out));
}

// Null when the group names no host or project, or the directory does not know them.
std::unique_ptr<CloneFoldersEditorModel> CloneFoldersEditorModel::make(const HostDirectory& directory,
                                                                       const SidebarGroup& group, QObject* parent) {
    if (!group.hostId || !group.projectId) return nullptr;
    auto* host = directory.host(*group.hostId);
    auto project = directory.project(*group.hostId, *group.projectId);
    if (!host || !project) return nullptr;
    return std::make_unique<CloneFoldersEditorModel>(*host, *project, parent);
}

// A custom choice with no folders gives the same empty list as none, so a project stored that way
// opens as none.
std::optional<std::vector<std::string>> CloneFoldersEditorModel::cloneFolders() const {
    switch (choice_) {
    case CloneFoldersChoice::byProjectType: return std::nullopt;
    case CloneFoldersChoice::none: return std::vector<std::string>{};
    case CloneFoldersChoice::custom: return folders_;
    }
    return std::nullopt;
}

QCoro::Task<bool> CloneFoldersEditorModel::save() {
    // cloneFolders() runs when the callback is called, so it takes the state of that moment.
    return saveEditor(this, saving_, host_, [this](HostModel& h) { return h.setCloneFolders(cloneFolders(), projectId_); });
}

} // namespace mgkit
