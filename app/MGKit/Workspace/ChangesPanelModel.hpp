#pragma once
// The changes panel of a workspace: its changed files and the unified diff of all of them or of
// the one selected, fetched from the host while the panel is on screen and again 4 seconds after
// each fetch ends. A failed fetch shows its error and keeps the files shown before.

#include <memory>
#include <optional>
#include <string>

#include <QObject>
#include <QPointer>
#include <QString>

#include "MGKit/Client/Clock.hpp"
#include "MGKit/Model/HostModel.hpp"
#include "MGKit/Records/RowList.hpp"
#include "MGKit/Workspace/UnifiedDiffModel.hpp"

namespace mgkit {

class ChangesPanelModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(mgkit::HostModel* host READ host WRITE setHost NOTIFY inputsChanged)
    Q_PROPERTY(QString workspaceId READ workspaceId WRITE setWorkspaceId NOTIFY inputsChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY inputsChanged)
    Q_PROPERTY(QString header READ header NOTIFY changesChanged)
    // "error", "empty" or "diff": what the detail area shows.
    Q_PROPERTY(QString detail READ detail NOTIFY changesChanged)
    Q_PROPERTY(QString error READ error NOTIFY changesChanged)
    // The title and line of the detail area when it shows no diff.
    Q_PROPERTY(QString detailTitle READ detailTitle NOTIFY changesChanged)
    Q_PROPERTY(QString detailSymbol READ detailSymbol NOTIFY changesChanged)
    Q_PROPERTY(QString detailMessage READ detailMessage NOTIFY changesChanged)
    Q_PROPERTY(QString selectedPath READ selectedPath WRITE setSelectedPath NOTIFY selectedPathChanged)
    Q_PROPERTY(mgkit::RecordListModel* files READ files CONSTANT)
    Q_PROPERTY(mgkit::UnifiedDiffModel* lines READ lines CONSTANT)

public:
    static constexpr Clock::Duration period{4000};

    explicit ChangesPanelModel(QObject* parent = nullptr);
    void setClock(Clock& clock) { clock_ = &clock; }

    HostModel* host() const { return host_; }
    void setHost(HostModel* host);
    QString workspaceId() const { return QString::fromStdString(workspaceId_); }
    void setWorkspaceId(const QString& id);
    bool active() const noexcept { return active_; }
    void setActive(bool active);

    // "Changes" before the first reply, then "N changed".
    QString header() const;
    QString detail() const;
    QString error() const { return error_; }
    QString detailTitle() const {
        return error_.isEmpty() ? QStringLiteral("No changes") : QStringLiteral("Could not load changes");
    }
    QString detailSymbol() const {
        return error_.isEmpty() ? QStringLiteral("checkmark.circle") : QStringLiteral("exclamationmark.triangle");
    }
    QString detailMessage() const { return error_.isEmpty() ? QStringLiteral("The worktree matches HEAD.") : error_; }
    QString selectedPath() const { return QString::fromStdString(selected_.value_or("")); }
    // An empty path selects nothing: the whole diff shows.
    void setSelectedPath(const QString& path);
    RecordListModel* files() const { return files_; }
    UnifiedDiffModel* lines() const { return lines_; }
    const std::optional<WorkspaceChanges>& changes() const noexcept { return changes_; }
    std::string selectedDiff() const;

    // One fetch now, beside the polling.
    Q_INVOKABLE void refresh();

signals:
    void inputsChanged();
    void changesChanged();
    void selectedPathChanged();

private:
    void restart();
    QCoro::Task<void> fetch(unsigned generation, bool polls);
    void apply(const WorkspaceChanges& changes);
    void showDiff();

    Clock* clock_ = &Clock::system();
    QPointer<HostModel> host_;
    std::string workspaceId_;
    bool active_ = false;
    std::optional<WorkspaceChanges> changes_;
    std::optional<std::string> selected_;
    QString error_;
    RowList* files_;
    UnifiedDiffModel* lines_;
    unsigned generation_ = 0;
    std::shared_ptr<void> next_;
};

} // namespace mgkit
