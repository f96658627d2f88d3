#pragma once
// The pieces every host settings row is built of: a section model that follows one HostModel and
// keeps the failure text of its requests, the one writer of a host's settings record, and the
// Boolean host settings shown as toggles.

#include <functional>
#include <optional>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include "MGKit/Model/HostModel.hpp"

namespace mgui {

// A section over one host. Its requests' failures go to `error`; an answer that arrives after
// another host was set is dropped.
class HostSectionModel : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(mgkit::HostModel* host READ host WRITE setHost NOTIFY hostChanged)
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY stateChanged)
    Q_PROPERTY(QString hostName READ hostName NOTIFY valueChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)

public:
    explicit HostSectionModel(QObject* parent = nullptr) : QObject(parent) {}
    mgkit::HostModel* host() const { return host_; }
    void setHost(mgkit::HostModel* host);
    bool isConnected() const { return host_ && host_->isConnected(); }
    QString hostName() const { return host_ ? host_->hostNameText() : QString(); }
    QString error() const { return error_; }
    bool busy() const noexcept { return busy_ > 0; }

signals:
    void hostChanged();
    void stateChanged();
    void valueChanged();

protected:
    // Called after another host was set, before hostChanged; clears the section's own state.
    virtual void reset() {}
    // The host's tables this section follows.
    virtual void follow(mgkit::HostModel*) {}
    enum class Clears { AtStart, OnSuccess };
    // Runs a request for the shown host. `error` is cleared as it starts (AtStart) or only once a
    // request succeeds (OnSuccess); `done` runs after a success.
    void run(std::function<QCoro::Task<void>(mgkit::HostModel*)> work, Clears clears,
             std::function<void()> done = {}, std::function<void()> ended = {});
    void setError(const QString& e);

private:
    QPointer<mgkit::HostModel> host_;
    QString error_;
    int busy_ = 0;
    unsigned generation_ = 0;
};

// The one writer of a host's settings record, kept beside its HostModel. Every request carries
// the whole record, so each change builds on the last record sent while answers are still out:
// quick changes of one field or of several never undo each other.
class HostSettingsWriter : public QObject {
    Q_OBJECT
public:
    static HostSettingsWriter* of(mgkit::HostModel* host);
    // What the next change starts from: the last record sent while unanswered, else the stored one.
    std::optional<mgkit::HostSettings> base() const;
    // Sends the base as `edit` changes it; nothing when it changes nothing. Throws the request's
    // failure.
    QCoro::Task<void> change(std::function<void(mgkit::HostSettings&)> edit);

private:
    explicit HostSettingsWriter(mgkit::HostModel* host);
    QPointer<mgkit::HostModel> host_;
    std::optional<mgkit::HostSettings> pending_;
    int inFlight_ = 0;
};

// One Boolean host setting as a settings row shows it and search finds it.
struct HostSettingToggle {
    QString key;
    QString title;
    QStringList keywords;
    QString footer;
    QString identifier;
    bool mgkit::HostSettings::*field;

    static const HostSettingToggle& resumeChats();
    static const HostSettingToggle& pickProjectEmojis();
    static const HostSettingToggle& checkForUpdates();
    // The toggle of the copy-on-write workspaces section.
    static const HostSettingToggle& cloneWorkspaces();
    static const HostSettingToggle* find(const QString& key);
};

// Where the host looks for its releases, named in the automatic-check footer.
inline const QString releaseServiceDomain = QStringLiteral("releases.mossygecko.invalid");

// One toggle row: the stored value, sent to the host on change; the section shows nothing until
// the host's settings are loaded. A failure stays under the row until a later change succeeds.
class HostSettingRowModel : public mgui::HostSectionModel {
    Q_OBJECT
    QML_ELEMENT
    // "resumeChats", "pickProjectEmojis", "checkForUpdates" or "cloneWorkspaces".
    Q_PROPERTY(QString setting READ setting WRITE setSetting NOTIFY valueChanged)
    Q_PROPERTY(QString title READ title NOTIFY valueChanged)
    Q_PROPERTY(QString identifier READ identifier NOTIFY valueChanged)
    Q_PROPERTY(QString footer READ footer NOTIFY valueChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY valueChanged)
    Q_PROPERTY(bool checked READ checked NOTIFY valueChanged)

public:
    using HostSectionModel::HostSectionModel;
    QString setting() const { return setting_; }
    void setSetting(const QString& s);
    QString title() const;
    QString identifier() const;
    QString footer() const;
    bool shown() const { return host() && host()->hostSettings().has_value(); }
    bool checked() const;
    Q_INVOKABLE void setChecked(bool on);

protected:
    void follow(mgkit::HostModel* h) override;

private:
    QString setting_;
};

} // namespace mgui
