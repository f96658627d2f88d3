#pragma once
// Copy-on-write workspaces of one host: the setting's toggle (a HostSettingRowModel) and the
// one-off reclaim of disk space in the existing workspaces, with what it freed and skipped.

#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include "MGUI/Settings/HostSettingSection.hpp"

namespace mgui {

namespace CloneWorkspacesSetting {
inline const QString reclaim = QStringLiteral("Reclaim Disk Space (Copy-on-Write)");
} // namespace CloneWorkspacesSetting

class CloneWorkspacesModel : public mgui::HostSectionModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool shown READ shown NOTIFY valueChanged)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString footer READ footer CONSTANT)
    Q_PROPERTY(QString reclaimTitle READ reclaimTitle CONSTANT)
    Q_PROPERTY(bool reclaiming READ reclaiming NOTIFY outcomeChanged)
    // The last reclaim's summary and skipped items, or its failure; the previous outcome stays
    // while a new reclaim runs.
    Q_PROPERTY(QString summary READ summary NOTIFY outcomeChanged)
    Q_PROPERTY(QStringList skipped READ skipped NOTIFY outcomeChanged)
    Q_PROPERTY(QString outcomeError READ outcomeError NOTIFY outcomeChanged)

public:
    using HostSectionModel::HostSectionModel;
    bool shown() const { return host() && host()->hostSettings().has_value(); }
    QString title() const { return HostSettingToggle::cloneWorkspaces().title; }
    QString footer() const { return HostSettingToggle::cloneWorkspaces().footer; }
    QString reclaimTitle() const { return CloneWorkspacesSetting::reclaim; }
    bool reclaiming() const noexcept { return reclaiming_; }
    QString summary() const { return summary_; }
    QStringList skipped() const { return skipped_; }
    QString outcomeError() const { return outcomeError_; }
    // No confirmation; nothing while a reclaim runs.
    Q_INVOKABLE void reclaim();

signals:
    void outcomeChanged();

protected:
    void follow(mgkit::HostModel* h) override;
    void reset() override;

private:
    bool reclaiming_ = false;
    unsigned reclaims_ = 0;
    QString summary_, outcomeError_;
    QStringList skipped_;
};

} // namespace mgui
