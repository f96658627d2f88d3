#pragma once
// Importing the projects of Orca and Paseo into one host: a button per tool the host found data
// of, one import at a time, and the host's report of what it imported, found and failed on.

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "MGKit/Records/Reports.hpp"
#include "MGUI/Settings/HostSettingSection.hpp"

namespace mgui {

namespace ImportProjectsSetting {
inline const QString title = QStringLiteral("Import projects");
inline const QStringList keywords{"orca", "paseo", "migrate", "repository", "worktree"};
inline const QString footer =
    QStringLiteral("Adds their repositories, worktrees and folders as workspaces, with Orca's lanes and pins and "
                   "Paseo's pins. Workspaces already in mossy.gecko stay as they are.");
inline const QString empty = QStringLiteral("This host has no Orca or Paseo projects.");
} // namespace ImportProjectsSetting

class ImportProjectsModel : public mgui::HostSectionModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString footer READ footer CONSTANT)
    // What shows while the host names no source (also before its info arrives).
    Q_PROPERTY(QString emptyText READ emptyText CONSTANT)
    // {source, title}: one button per source, in the host's order.
    Q_PROPERTY(QVariantList buttons READ buttons NOTIFY valueChanged)
    Q_PROPERTY(bool importing READ importing NOTIFY outcomeChanged)
    // The last import's summary and failed paths, or its failure; kept while a new one runs.
    Q_PROPERTY(QString summary READ summary NOTIFY outcomeChanged)
    Q_PROPERTY(QStringList failures READ failures NOTIFY outcomeChanged)
    Q_PROPERTY(QString outcomeError READ outcomeError NOTIFY outcomeChanged)

public:
    using HostSectionModel::HostSectionModel;
    QString title() const { return ImportProjectsSetting::title; }
    QString footer() const { return ImportProjectsSetting::footer; }
    QString emptyText() const { return ImportProjectsSetting::empty; }
    QVariantList buttons() const;
    // "Import from " and the tool's name.
    static QString buttonTitle(mgkit::ImportSource source);
    bool importing() const noexcept { return importing_; }
    QString summary() const { return summary_; }
    QStringList failures() const { return failures_; }
    QString outcomeError() const { return outcomeError_; }
    // "orca" or "paseo"; nothing while an import runs.
    Q_INVOKABLE void importFrom(const QString& source);

signals:
    void outcomeChanged();

protected:
    void reset() override;

private:
    bool importing_ = false;
    unsigned imports_ = 0;
    QString summary_, outcomeError_;
    QStringList failures_;
};

} // namespace mgui
