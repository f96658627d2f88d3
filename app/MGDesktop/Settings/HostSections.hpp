#pragma once
// The feature sections of one host's settings: each reads and writes the host's own settings
// through its HostModel, keeps only its own view state and clears it when another host is shown.
// A failed request leaves its message in `error` until the next request of that section.

#include <functional>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <qcoro/qcorotask.h>

#include "MGKit/Model/HostModel.hpp"

namespace mgdesktop {

class AppModel;

// The texts of the sections' headers and labels.
namespace HostSectionText {
inline const QString pairedDevices = QStringLiteral("Paired devices");
inline const QString importProjects = QStringLiteral("Import projects");
inline const QString browserControl = QStringLiteral("Browser control (Claude in Chrome)");
inline const QString agentSleep = QStringLiteral("Agent sleep");
inline const QString providers = QStringLiteral("Providers");
inline const QString cloneWorkspaces = QStringLiteral("Copy-on-write workspaces");
inline const QString noAccount = QStringLiteral("No account");
} // namespace HostSectionText

class HostSectionModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(mgkit::HostModel* host READ host WRITE setHost NOTIFY hostChanged)
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)

public:
    explicit HostSectionModel(QObject* parent = nullptr) : QObject(parent) {}
    mgkit::HostModel* host() const { return host_; }
    void setHost(mgkit::HostModel* host);
    bool isConnected() const { return host_ && host_->isConnected(); }
    QString error() const { return error_; }
    bool busy() const noexcept { return busy_; }

signals:
    void hostChanged();
    void stateChanged();

protected:
    // Called after another host was set, before hostChanged; clears the section's own state.
    virtual void reset() {}
    // The host's tables this section follows; each change re-reads the section.
    virtual void follow(mgkit::HostModel*) {}
    // Runs a request for the shown host; its failure goes to `error`, and an answer arriving
    // after the host changed is dropped.
    void run(std::function<QCoro::Task<void>(mgkit::HostModel*)> work, std::function<void()> done = {});

private:
    QPointer<mgkit::HostModel> host_;
    QString error_;
    bool busy_ = false;
    unsigned generation_ = 0;
};

// A toggle bound to one of the host settings: "resumeChats", "pickProjectEmojis", "agentSleep"
// or "cloneWorkspaces".
class HostSettingToggleModel : public HostSectionModel {
    Q_OBJECT
    Q_PROPERTY(QString setting READ setting WRITE setSetting NOTIFY hostChanged)
    Q_PROPERTY(QString title READ title NOTIFY hostChanged)
    Q_PROPERTY(QString identifier READ identifier NOTIFY hostChanged)
    Q_PROPERTY(QString footer READ footer NOTIFY hostChanged)
    Q_PROPERTY(bool checked READ checked NOTIFY valueChanged)

public:
    using HostSectionModel::HostSectionModel;
    QString setting() const { return setting_; }
    void setSetting(const QString& s);
    QString title() const;
    QString identifier() const;
    QString footer() const;
    // The stored value, or the host's default while it has none.
    bool checked() const;
    Q_INVOKABLE void setChecked(bool on);
    // Reclaiming disk space that copy-on-write workspaces can share again.
    Q_INVOKABLE void reclaim();
    Q_PROPERTY(QString reclaimText READ reclaimText NOTIFY stateChanged)
    QString reclaimText() const { return reclaimText_; }

signals:
    void valueChanged();

protected:
    void follow(mgkit::HostModel* h) override;
    void reset() override { reclaimText_.clear(); }

private:
    bool* field(mgkit::HostSettings& s) const;
    QString setting_;
    QString reclaimText_;
};

class BrowserControlModel : public HostSectionModel {
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled NOTIFY valueChanged)
    Q_PROPERTY(QString extensionText READ extensionText NOTIFY valueChanged)

public:
    using HostSectionModel::HostSectionModel;
    bool enabled() const;
    QString extensionText() const;
    Q_INVOKABLE void setEnabled(bool on);

signals:
    void valueChanged();

protected:
    void follow(mgkit::HostModel* h) override;
};

class HostUpdateModel : public HostSectionModel {
    Q_OBJECT
    Q_PROPERTY(QString statusText READ statusText NOTIFY valueChanged)
    Q_PROPERTY(bool canInstall READ canInstall NOTIFY valueChanged)

public:
    using HostSectionModel::HostSectionModel;
    QString statusText() const;
    bool canInstall() const;
    Q_INVOKABLE void check();
    Q_INVOKABLE void install();

signals:
    void valueChanged();

protected:
    void follow(mgkit::HostModel* h) override;
};

// The devices paired with the host as far as the host model holds them; this device marked.
class PairedDevicesModel : public HostSectionModel {
    Q_OBJECT
    // {publicKey, title, isThisDevice}
    Q_PROPERTY(QVariantList devices READ devices NOTIFY valueChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY valueChanged)
    Q_PROPERTY(QString thisDevice READ thisDevice WRITE setThisDevice NOTIFY valueChanged)

public:
    using HostSectionModel::HostSectionModel;
    QVariantList devices() const;
    bool loaded() const { return host() && host()->devices().has_value(); }
    QString thisDevice() const { return thisDevice_; }
    void setThisDevice(const QString& key) {
        thisDevice_ = key;
        emit valueChanged();
    }

signals:
    void valueChanged();

protected:
    void follow(mgkit::HostModel* h) override;

private:
    QString thisDevice_;
};

class ImportProjectsModel : public HostSectionModel {
    Q_OBJECT
    // The sources the host can import from ("orca", "paseo").
    Q_PROPERTY(QStringList sources READ sources NOTIFY valueChanged)
    Q_PROPERTY(QString report READ report NOTIFY stateChanged)

public:
    using HostSectionModel::HostSectionModel;
    QStringList sources() const;
    QString report() const { return report_; }
    Q_INVOKABLE void importFrom(const QString& source);
    // "2 imported, 1 already there, 1 failed".
    static QString reportText(const mg_proto::domain::ImportReport& r);

signals:
    void valueChanged();

protected:
    void follow(mgkit::HostModel* h) override;
    void reset() override { report_.clear(); }

private:
    QString report_;
};

// The host's Claude logins; a login runs in a terminal on the host, shown with the free chats.
class ClaudeAccountsModel : public HostSectionModel {
    Q_OBJECT
    Q_PROPERTY(mgdesktop::AppModel* app READ app WRITE setApp NOTIFY valueChanged)
    // {id, name, email}: the main login has the id "".
    Q_PROPERTY(QVariantList logins READ logins NOTIFY valueChanged)

public:
    using HostSectionModel::HostSectionModel;
    AppModel* app() const { return app_; }
    void setApp(AppModel* app) {
        app_ = app;
        emit valueChanged();
    }
    QVariantList logins() const;
    Q_INVOKABLE void add(const QString& name);
    Q_INVOKABLE void logIn(const QString& accountId);
    Q_INVOKABLE void remove(const QString& accountId);
    // Shows the host's terminal in the chats list.
    void openTerminal(const std::string& hostId, std::uint32_t terminalId);

signals:
    void valueChanged();

protected:
    void follow(mgkit::HostModel* h) override;

private:
    QPointer<AppModel> app_;
};

// The host's agent providers, in a list collapsed at start and after each change of host.
class ProvidersSectionModel : public HostSectionModel {
    Q_OBJECT
    Q_PROPERTY(bool expanded READ expanded NOTIFY valueChanged)
    // {id, name, enabled, available}
    Q_PROPERTY(QVariantList providers READ providers NOTIFY valueChanged)

public:
    using HostSectionModel::HostSectionModel;
    bool expanded() const noexcept { return expanded_; }
    // Expanding loads the list.
    Q_INVOKABLE void toggle();
    QVariantList providers() const { return providers_; }

signals:
    void valueChanged();

protected:
    void reset() override;

private:
    bool expanded_ = false;
    QVariantList providers_;
};

} // namespace mgdesktop
