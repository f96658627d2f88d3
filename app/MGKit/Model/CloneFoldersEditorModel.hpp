#pragma once
// The sheet that edits which folders of a project the host copies into each new worktree: by
// project type (none set), none (an empty list) or a custom list.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include "MGKit/Model/EditorSave.hpp"
#include "MGKit/Model/HostModel.hpp"

namespace mgkit {

class HostDirectory;
struct SidebarGroup;

enum class CloneFoldersChoice : std::uint8_t { byProjectType, none, custom };
inline constexpr std::array<CloneFoldersChoice, 3> allCloneFoldersChoices = {
    CloneFoldersChoice::byProjectType, CloneFoldersChoice::none, CloneFoldersChoice::custom};
std::string_view rawValue(CloneFoldersChoice choice);
std::string_view title(CloneFoldersChoice choice);
std::optional<CloneFoldersChoice> cloneFoldersChoice(std::string_view raw);

class CloneFoldersEditorModel : public QObject {
    Q_OBJECT
public:
    CloneFoldersEditorModel(HostModel& host, const Project& project, QObject* parent = nullptr);
    // For a project group of the sidebar: its host and project from the directory. None for a
    // group that is not a project of a known host.
    static std::unique_ptr<CloneFoldersEditorModel> make(const HostDirectory& directory, const SidebarGroup& group,
                                                         QObject* parent = nullptr);

    const std::string& projectId() const noexcept { return projectId_; }
    const std::string& projectTitle() const noexcept { return projectTitle_; }
    CloneFoldersChoice choice() const noexcept { return choice_; }
    void setChoice(CloneFoldersChoice choice);
    const std::vector<std::string>& folders() const noexcept { return folders_; }
    void setFolders(std::vector<std::string> folders);
    const std::string& newFolder() const noexcept { return newFolder_; }
    void setNewFolder(std::string text);
    bool isSaving() const noexcept { return saving_.isSaving; }
    const std::optional<std::string>& error() const noexcept { return saving_.error; }

    // Spaces, line breaks and "/" trimmed from both ends.
    static std::string normalised(const std::string& folder);
    bool canAddFolder() const;
    void addFolder();
    void removeFolder(const std::string& folder);
    std::string foldersText() const;
    void setFromText(const std::string& text);
    std::optional<std::vector<std::string>> cloneFolders() const;
    QCoro::Task<bool> save();

signals:
    void changed();

private:
    QPointer<HostModel> host_;
    std::string projectId_, projectTitle_;
    CloneFoldersChoice choice_ = CloneFoldersChoice::byProjectType;
    std::vector<std::string> folders_;
    std::string newFolder_;
    EditorSaveState saving_;
};

} // namespace mgkit
