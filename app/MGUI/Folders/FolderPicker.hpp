#pragma once
// The folder picker for QML: browsing one host's folders over its model (the listed folder, the
// path field, hidden folders, breadcrumbs, the new-folder request and the last error), each user
// action a task of its own whose newest reply wins. Choosing hands back the folder as the host
// resolved it, never the text of the path field.

#include <memory>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "MGKit/Model/FolderPickerModel.hpp"
#include "MGKit/Records/RowList.hpp"

namespace mgui {

class FolderPicker : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(mgkit::HostModel* host READ host WRITE setHost NOTIFY hostChanged)
    Q_PROPERTY(QString title READ title NOTIFY hostChanged)
    Q_PROPERTY(QString pathText READ pathText WRITE setPathText NOTIFY changed)
    Q_PROPERTY(bool includeHidden READ includeHidden WRITE setIncludeHidden NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool hasListing READ hasListing NOTIFY changed)
    Q_PROPERTY(QString listingPath READ listingPath NOTIFY changed)
    Q_PROPERTY(bool isGitRepo READ isGitRepo NOTIFY changed)
    // {name, path, last}
    Q_PROPERTY(QVariantList breadcrumbs READ breadcrumbs NOTIFY changed)
    // {name, path, isGitRepo, symbol, identifier}
    Q_PROPERTY(QAbstractListModel* entries READ entries CONSTANT)
    Q_PROPERTY(QString newFolderHint READ newFolderHint NOTIFY changed)

public:
    explicit FolderPicker(QObject* parent = nullptr);
    mgkit::HostModel* host() const { return host_; }
    // A new host starts a new browse, on its default folder once `start` runs.
    void setHost(mgkit::HostModel* host);
    QString title() const;
    QString pathText() const;
    void setPathText(const QString& text);
    bool includeHidden() const;
    // After the start, every change lists the folder again (or the default one).
    void setIncludeHidden(bool include);
    QString error() const;
    bool hasListing() const;
    QString listingPath() const;
    bool isGitRepo() const;
    QVariantList breadcrumbs() const;
    QAbstractListModel* entries() const { return entries_; }
    QString newFolderHint() const;

    // The picker came up: a fresh browse, on the host's default folder.
    Q_INVOKABLE void start();
    Q_INVOKABLE void openPath(const QString& path);
    Q_INVOKABLE void openTyped() { openPath(pathText()); }
    Q_INVOKABLE void createFolder(const QString& name);
    mgkit::FolderPickerModel* model() const { return model_.get(); }

signals:
    void hostChanged();
    void changed();

private:
    void sync();
    void restart();

    QPointer<mgkit::HostModel> host_;
    std::unique_ptr<mgkit::FolderPickerModel> model_;
    mgkit::RowList* entries_;
    bool started_ = false;
};

} // namespace mgui
