#pragma once
// The sheet that edits which folders of a project the host copies into each new worktree: by
// project type (none set), none (an empty list) or a custom list.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include "MGKit/Model/HostModel.hpp"

namespace mgkit {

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

    const std::string& projectId() const noexcept { return projectId_; }
    const std::string& projectTitle() const noexcept { return projectTitle_; }
    CloneFoldersChoice choice() const noexcept { return choice_; }
    void setChoice(CloneFoldersChoice choice);
    const std::vector<std::string>& folders() const noexcept { return folders_; }
    void setFolders(std::vector<std::string> folders);
    const std::string& newFolder() const noexcept { return newFolder_; }
    void setNewFolder(std::string text);
    bool isSaving() const noexcept { return isSaving_; }
    const std::optional<std::string>& error() const noexcept { return error_; }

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
    bool isSaving_ = false;
    std::optional<std::string> error_;
};

} // namespace mgkit
