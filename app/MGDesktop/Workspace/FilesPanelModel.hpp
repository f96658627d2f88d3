#pragma once
// The files panel of a workspace: the worktree's folders listed one at a time as they are
// opened, and a preview of the selected file as text, an image or a size note. A revealed path
// lists and opens the folders on its way and selects the file.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include "MGKit/Model/HostModel.hpp"
#include "MGKit/Records/RowList.hpp"

namespace mgdesktop {

class FilesPanelModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(mgkit::HostModel* host READ host WRITE setHost NOTIFY inputsChanged)
    Q_PROPERTY(QString workspaceId READ workspaceId WRITE setWorkspaceId NOTIFY inputsChanged)
    Q_PROPERTY(QString revealedPath READ revealedPath WRITE setRevealedPath NOTIFY inputsChanged)
    Q_PROPERTY(mgkit::RecordListModel* rows READ rows CONSTANT)
    Q_PROPERTY(QString selectedPath READ selectedPath NOTIFY previewChanged)
    // "none", "text", "image" or "binary".
    Q_PROPERTY(QString preview READ preview NOTIFY previewChanged)
    Q_PROPERTY(QString previewText READ previewText NOTIFY previewChanged)
    Q_PROPERTY(QString imageUrl READ imageUrl NOTIFY previewChanged)
    Q_PROPERTY(QString sizeText READ sizeText NOTIFY previewChanged)
    // "Select a file" with nothing to preview, "No preview" for a binary file.
    Q_PROPERTY(QString previewTitle READ previewTitle NOTIFY previewChanged)
    Q_PROPERTY(QString previewSymbol READ previewSymbol NOTIFY previewChanged)

public:
    static constexpr std::uint64_t textLimit = 2 * 1024 * 1024;
    // Larger images are not decoded: they show as binary.
    static constexpr std::uint64_t imageLimit = 32 * 1024 * 1024;

    explicit FilesPanelModel(QObject* parent = nullptr);

    mgkit::HostModel* host() const { return host_; }
    void setHost(mgkit::HostModel* host);
    QString workspaceId() const { return QString::fromStdString(workspaceId_); }
    void setWorkspaceId(const QString& id);
    QString revealedPath() const { return QString::fromStdString(revealed_.value_or("")); }
    void setRevealedPath(const QString& path);

    mgkit::RecordListModel* rows() const { return rows_; }
    QString selectedPath() const { return selected_ ? QString::fromStdString(selected_->path) : QString(); }
    QString preview() const { return preview_; }
    QString previewText() const { return previewText_; }
    QString imageUrl() const { return imageUrl_; }
    QString sizeText() const { return sizeText_; }
    QString previewTitle() const {
        return preview_ == QLatin1String("binary") ? QStringLiteral("No preview") : QStringLiteral("Select a file");
    }
    QString previewSymbol() const {
        return preview_ == QLatin1String("binary") ? QStringLiteral("doc") : QStringLiteral("doc.text.magnifyingglass");
    }
    const std::set<std::string>& expanded() const noexcept { return expanded_; }

    // Opening a folder lists it anew each time; closing only folds it.
    Q_INVOKABLE void toggle(const QString& path);
    // Files only; a folder or an unknown path selects nothing.
    Q_INVOKABLE void select(const QString& path);

    // Whether a name is an image the app can decode, by its extension.
    static bool isImageName(const std::string& name);
    // "512 bytes", "12 KB", "2.1 MB", "1.25 GB".
    static QString byteCount(std::uint64_t bytes);

signals:
    void inputsChanged();
    void rowsChanged();
    void previewChanged();

private:
    QCoro::Task<void> load(std::string path);
    QCoro::Task<void> reveal(std::string path, unsigned generation);
    QCoro::Task<void> loadPreview(unsigned generation);
    std::optional<mgkit::FileEntry> entry(const std::string& path) const;
    void setSelected(std::optional<mgkit::FileEntry> entry);
    void setPreview(QString kind, QString text = {}, QString image = {}, QString size = {});
    void rebuild();
    void addRows(const std::string& folder, int depth, std::vector<mgkit::RowList::Row>& out) const;

    QPointer<mgkit::HostModel> host_;
    std::string workspaceId_;
    std::optional<std::string> revealed_;
    std::map<std::string, std::vector<mgkit::FileEntry>> children_;
    std::set<std::string> expanded_;
    std::optional<mgkit::FileEntry> selected_;
    QString preview_ = QStringLiteral("none"), previewText_, imageUrl_, sizeText_;
    mgkit::RowList* rows_;
    unsigned revealGeneration_ = 0, previewGeneration_ = 0;
};

} // namespace mgdesktop
