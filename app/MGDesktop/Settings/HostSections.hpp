#pragma once
// The feature sections of one host's settings: each reads and writes the host's own settings
// through its HostModel, keeps only its own view state and clears it when another host is shown.
// A failed request leaves its message in `error` until the next request of that section.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include "MGKit/Client/Devices.hpp"
#include "MGKit/Model/HostModel.hpp"
#include "MGKit/Records/RecordListModel.hpp"

namespace mgdesktop {

class AppModel;

// The texts of the sections' headers and labels.
namespace HostSectionText {
inline const QString hostUpdates = QStringLiteral("Updates");
inline const QString pairedDevices = QStringLiteral("Paired devices");
inline const QString importProjects = QStringLiteral("Import projects");
inline const QString browserControl = QStringLiteral("Browser control (Claude in Chrome)");
inline const QString agentSleep = QStringLiteral("Agent sleep");
inline const QString providers = QStringLiteral("Providers");
inline const QString cloneWorkspaces = QStringLiteral("Copy-on-write workspaces");
inline const QString claudeAccounts = QStringLiteral("Claude accounts");
inline const QString noAccount = QStringLiteral("No account");
inline const QString pairedDevicesFooter =
    QStringLiteral("Clients paired with each host, and its other hosts, which a client paired with both links so they "
                   "trust each other. Removing one unpairs it.");
inline const QString thisDevice = QStringLiteral("This device");
inline const QString agentSleepFooter =
    QStringLiteral("Stop idle agents to save memory; messages, opening the chat and scheduled wake-ups wake them.");
inline const QString maxAwakeAgents = QStringLiteral("Max awake agents");
inline const QString sleepAfter = QStringLiteral("Sleep after");
inline const QString nothingToImport = QStringLiteral("Nothing to import on this host.");
inline const QString showProviders = QStringLiteral("Show Providers");
inline const QString hideProviders = QStringLiteral("Hide Providers");
} // namespace HostSectionText

class HostSectionModel : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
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
    // after the host changed is dropped. `error` is cleared as the request starts, or with
    // `keepsError` only once a request succeeds.
    void run(std::function<QCoro::Task<void>(mgkit::HostModel*)> work, std::function<void()> done = {},
             bool keepsError = false);

private:
    QPointer<mgkit::HostModel> host_;
    QString error_;
    bool busy_ = false;
    unsigned generation_ = 0;
};

// A toggle bound to one of the host settings: "resumeChats", "pickProjectEmojis" or
// "cloneWorkspaces".
class HostSettingToggleModel : public mgdesktop::HostSectionModel {
    Q_OBJECT
    QML_ELEMENT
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

class BrowserControlModel : public mgdesktop::HostSectionModel {
    Q_OBJECT
    QML_ELEMENT
    // The section's header.
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool enabled READ enabled NOTIFY valueChanged)
    Q_PROPERTY(QString extensionText READ extensionText NOTIFY valueChanged)

public:
    using HostSectionModel::HostSectionModel;
    QString title() const { return HostSectionText::browserControl; }
    bool enabled() const;
    QString extensionText() const;
    Q_INVOKABLE void setEnabled(bool on);

signals:
    void valueChanged();

protected:
    void follow(mgkit::HostModel* h) override;
};

class HostUpdateModel : public mgdesktop::HostSectionModel {
    Q_OBJECT
    QML_ELEMENT
    // The section's header.
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString statusText READ statusText NOTIFY valueChanged)
    Q_PROPERTY(bool canInstall READ canInstall NOTIFY valueChanged)

public:
    using HostSectionModel::HostSectionModel;
    QString title() const { return HostSectionText::hostUpdates; }
    QString statusText() const;
    bool canInstall() const;
    Q_INVOKABLE void check();
    Q_INVOKABLE void install();

signals:
    void valueChanged();

protected:
    void follow(mgkit::HostModel* h) override;
};

// The devices paired with the host, listed while it is connected: loaded each time the list
// shows (a failed load keeps the list), this device first and marked, every other one revocable
// without confirmation. A failed revocation stays in `error` until one succeeds.
class PairedDevicesModel : public mgdesktop::HostSectionModel {
    Q_OBJECT
    QML_ELEMENT
    // The section's header.
    Q_PROPERTY(QString title READ title CONSTANT)
    // The device's fields, and title, displayName, isThisDevice and detail: "This device" or
    // "Last seen " and how long ago. Rows change in place as the host's list does.
    Q_PROPERTY(mgkit::RecordListModel* rows READ rows CONSTANT)
    // "devices-" and the host's name.
    Q_PROPERTY(QString identifier READ identifier NOTIFY valueChanged)
    Q_PROPERTY(QString footer READ footer CONSTANT)

public:
    explicit PairedDevicesModel(QObject* parent = nullptr);
    QString title() const { return HostSectionText::pairedDevices; }
    mgkit::RecordListModel* rows() const noexcept { return rows_; }
    // The rows, as maps.
    QVariantList devices() const;
    QString identifier() const;
    QString footer() const { return HostSectionText::pairedDevicesFooter; }
    // Asks the host for its list again; nothing while disconnected.
    Q_INVOKABLE void load();
    // The device of that key in the list.
    Q_INVOKABLE void revoke(const QString& publicKey);
    // "Last seen " and the time since `lastSeenAtMs`, in words.
    static QString lastSeenText(std::int64_t lastSeenAtMs, std::int64_t nowMs);
    // The clock of the "Last seen" texts (milliseconds since 1970).
    void setNow(std::function<std::int64_t()> now) { now_ = std::move(now); }

signals:
    void valueChanged();

protected:
    // Rows and identifier belong to the host shown: another host re-reads them.
    void reset() override {
        refresh();
        emit valueChanged();
    }
    void follow(mgkit::HostModel* h) override;

private:
    void refresh();
    mgkit::RecordList<mgkit::Device>* rows_;
    std::function<std::int64_t()> now_;
    bool wasConnected_ = false;
};

// The host's agent sleep: the switch, how many agents stay awake (1 to 50) and after how long an
// idle agent sleeps. The limits are enabled while the host has sleep on, and every control shows
// what the host stored; a change sends the whole settings record. All three share one error line.
class AgentSleepModel : public mgdesktop::HostSectionModel {
    Q_OBJECT
    QML_ELEMENT
    // The host's settings are loaded: before that the section shows nothing.
    Q_PROPERTY(bool shown READ shown NOTIFY valueChanged)
    Q_PROPERTY(bool agentSleep READ agentSleep NOTIFY valueChanged)
    Q_PROPERTY(bool limitsEnabled READ agentSleep NOTIFY valueChanged)
    Q_PROPERTY(int maxAwakeAgents READ maxAwakeAgents NOTIFY valueChanged)
    Q_PROPERTY(QString maxAwakeText READ maxAwakeText NOTIFY valueChanged)
    Q_PROPERTY(bool canDecrease READ canDecrease NOTIFY valueChanged)
    Q_PROPERTY(bool canIncrease READ canIncrease NOTIFY valueChanged)
    // The picker's texts, in order; `sleepAfterIndex` is -1 for a stored value none of them has.
    Q_PROPERTY(QStringList sleepAfterTexts READ sleepAfterTexts CONSTANT)
    Q_PROPERTY(int sleepAfterIndex READ sleepAfterIndex NOTIFY valueChanged)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString footer READ footer CONSTANT)
    Q_PROPERTY(QString maxAwakeTitle READ maxAwakeTitle CONSTANT)
    Q_PROPERTY(QString sleepAfterTitle READ sleepAfterTitle CONSTANT)

public:
    using HostSectionModel::HostSectionModel;
    struct Choice {
        std::uint64_t seconds;
        QString text;
    };
    static const std::vector<Choice>& sleepAfterChoices();
    static constexpr int minAwake = 1, maxAwake = 50;

    bool shown() const { return host() && host()->hostSettings().has_value(); }
    bool agentSleep() const { return shown() && host()->hostSettings()->agentSleep; }
    int maxAwakeAgents() const { return shown() ? static_cast<int>(host()->hostSettings()->maxAwakeAgents) : 0; }
    QString maxAwakeText() const { return shown() ? QString::number(maxAwakeAgents()) : QString(); }
    bool canDecrease() const { return agentSleep() && maxAwakeAgents() > minAwake; }
    bool canIncrease() const { return agentSleep() && maxAwakeAgents() < maxAwake; }
    QStringList sleepAfterTexts() const;
    int sleepAfterIndex() const;
    QString title() const { return HostSectionText::agentSleep; }
    QString footer() const { return HostSectionText::agentSleepFooter; }
    QString maxAwakeTitle() const { return HostSectionText::maxAwakeAgents; }
    QString sleepAfterTitle() const { return HostSectionText::sleepAfter; }

    Q_INVOKABLE void setAgentSleep(bool on);
    // The limits change only while the host has sleep on.
    // Clamped to 1…50; the stored value sends nothing.
    Q_INVOKABLE void setMaxAwakeAgents(int count);
    // One stepper step (+1 or -1) from the last value asked for.
    Q_INVOKABLE void step(int by);
    Q_INVOKABLE void setSleepAfterIndex(int index);

signals:
    void valueChanged();

protected:
    void follow(mgkit::HostModel* h) override;
    void reset() override;

private:
    // Sends the settings as changed by `edit`, building on the last record sent while earlier
    // changes are unanswered, so a quick second change does not undo the first.
    void change(const std::function<void(mgkit::HostSettings&)>& edit);
    std::optional<mgkit::HostSettings> pending_;
    unsigned inFlight_ = 0;
    unsigned sends_ = 0; // requests for an earlier host leave the pending record alone
};

class ImportProjectsModel : public mgdesktop::HostSectionModel {
    Q_OBJECT
    QML_ELEMENT
    // The section's header.
    Q_PROPERTY(QString title READ title CONSTANT)
    // The sources the host can import from ("orca", "paseo").
    Q_PROPERTY(QStringList sources READ sources NOTIFY valueChanged)
    // {source, title}: one button per source.
    Q_PROPERTY(QVariantList buttons READ buttons NOTIFY valueChanged)
    // What shows while the host has no source.
    Q_PROPERTY(QString emptyText READ emptyText CONSTANT)
    Q_PROPERTY(QString report READ report NOTIFY stateChanged)

public:
    using HostSectionModel::HostSectionModel;
    QString title() const { return HostSectionText::importProjects; }
    QStringList sources() const;
    QVariantList buttons() const;
    QString emptyText() const { return HostSectionText::nothingToImport; }
    // "Import from " and the source.
    static QString buttonTitle(const QString& source);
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
class ClaudeAccountsModel : public mgdesktop::HostSectionModel {
    Q_OBJECT
    QML_ELEMENT
    // The section's header.
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(mgdesktop::AppModel* app READ app WRITE setApp NOTIFY valueChanged)
    // {id, name, email}: the main login has the id "".
    Q_PROPERTY(QVariantList logins READ logins NOTIFY valueChanged)

public:
    using HostSectionModel::HostSectionModel;
    QString title() const { return HostSectionText::claudeAccounts; }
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
class ProvidersSectionModel : public mgdesktop::HostSectionModel {
    Q_OBJECT
    QML_ELEMENT
    // The section's header.
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool expanded READ expanded NOTIFY valueChanged)
    // "Show Providers" or "Hide Providers".
    Q_PROPERTY(QString toggleTitle READ toggleTitle NOTIFY valueChanged)
    // {id, name, enabled, available, text}
    Q_PROPERTY(QVariantList providers READ providers NOTIFY valueChanged)

public:
    using HostSectionModel::HostSectionModel;
    QString title() const { return HostSectionText::providers; }
    bool expanded() const noexcept { return expanded_; }
    QString toggleTitle() const;
    // A provider's line: its name, " (off)" when turned off, " — not installed" when missing.
    static QString rowText(const QString& name, bool enabled, bool available);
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
