#pragma once
// The add-project sheet: a folder on a chosen host becomes a project there; once added, the
// main window shows the project's main workspace. Errors stay in the sheet as one line.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

namespace mgkit {
class HostModel;
}

namespace mgdesktop {

class AppModel;

// Selects the first main workspace of the project in the main window; false when the host has
// not reported one.
bool selectMainWorkspace(AppModel& app, mgkit::HostModel& host, const std::string& projectId);

class AddProjectModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(mgdesktop::AppModel* app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(QString hostId READ hostId WRITE setHostId NOTIFY changed)
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY changed)
    // Every known host, this machine's first: {id, title}; the picker shows from two on.
    Q_PROPERTY(QVariantList hosts READ hosts NOTIFY changed)
    Q_PROPERTY(bool showsHostPicker READ showsHostPicker NOTIFY changed)
    // The chosen host, for the folder picker; "Choose…" needs one.
    Q_PROPERTY(mgkit::HostModel* host READ host NOTIFY changed)

public:
    explicit AddProjectModel(QObject* parent = nullptr) : QObject(parent) {}

    AppModel* app() const { return app_; }
    void setApp(AppModel* app);
    // Defaults to this machine's host, else the first.
    QString hostId() const;
    void setHostId(const QString& id);
    QString path() const { return path_; }
    void setPath(const QString& p);
    QString error() const { return error_; }
    bool busy() const noexcept { return busy_; }
    // A path of blanks is the host's to judge: it is sent as typed.
    bool canAdd() const { return !busy_ && !path_.isEmpty() && !hostId().isEmpty(); }
    QVariantList hosts() const;
    bool showsHostPicker() const { return hosts().size() >= 2; }
    mgkit::HostModel* host() const;

    QCoro::Task<bool> add();
    Q_INVOKABLE void addLater() { add(); }

signals:
    void appChanged();
    void changed();
    void added(); // the sheet closes

private:
    QPointer<AppModel> app_;
    QString hostId_, path_, error_;
    bool busy_ = false;
};

} // namespace mgdesktop
