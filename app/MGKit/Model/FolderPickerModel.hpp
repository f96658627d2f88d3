#pragma once
// Browsing a host's folders to pick a project folder: the listed folder, the path field, the
// hidden-entries switch, the breadcrumbs and the last error. Only the reply to the newest open
// is applied, so a slow earlier reply never replaces a later folder.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include "MGKit/Model/HostModel.hpp"

namespace mgkit {

class FolderPickerModel : public QObject {
    Q_OBJECT
public:
    struct Breadcrumb {
        std::string name;
        std::string path;
        friend bool operator==(const Breadcrumb&, const Breadcrumb&) = default;
    };

    FolderPickerModel(HostModel& host, std::optional<DirectoryListing> listing = std::nullopt, QObject* parent = nullptr);

    const std::optional<DirectoryListing>& listing() const noexcept { return listing_; }
    const std::string& pathText() const noexcept { return pathText_; }
    void setPathText(std::string text);
    bool includeHidden() const noexcept { return includeHidden_; }
    void setIncludeHidden(bool include);
    const std::optional<std::string>& error() const noexcept { return error_; }

    QCoro::Task<void> open(std::optional<std::string> path);
    QCoro::Task<void> createFolder(std::string name);
    QCoro::Task<void> reload();

    std::vector<Breadcrumb> breadcrumbs() const;
    static std::vector<Breadcrumb> breadcrumbs(const std::string& path, const std::string& home);

signals:
    void listingChanged();
    void pathTextChanged();
    void includeHiddenChanged();
    void errorChanged();

private:
    void setError(std::optional<std::string> error);

    QPointer<HostModel> host_;
    std::optional<DirectoryListing> listing_;
    std::string pathText_;
    bool includeHidden_ = false;
    std::optional<std::string> error_;
    std::uint64_t generation_ = 0;
};

} // namespace mgkit
