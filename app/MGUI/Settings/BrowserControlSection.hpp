#pragma once
// Browser control of one host: the switch, and whether the Claude in Chrome extension is missing,
// installed or connected. The state is asked for each time the row shows; the switch shows the
// host's record and moves when the host answers.

#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include "MGUI/Settings/HostSettingSection.hpp"

namespace mgui {

namespace BrowserControlSetting {
inline const QString title = QStringLiteral("Browser control (Claude in Chrome)");
inline const QStringList keywords{"chrome", "browser", "extension", "web", "claude in chrome", "tabs"};
inline const QString footer = QStringLiteral(
    "Claude chats on the host drive its Chrome, signed in as you, through the Claude in Chrome extension (needs a "
    "Claude subscription). Applies to chats started or reopened after the change.");
inline const QString installLink = QStringLiteral("Install Claude in Chrome");
} // namespace BrowserControlSetting

class BrowserControlModel : public mgui::HostSectionModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString footer READ footer CONSTANT)
    Q_PROPERTY(bool shown READ shown NOTIFY valueChanged)
    Q_PROPERTY(bool enabled READ enabled NOTIFY valueChanged)
    // "missing", "installed" or "connected".
    Q_PROPERTY(QString extensionState READ extensionState NOTIFY valueChanged)
    Q_PROPERTY(QString extensionText READ extensionText NOTIFY valueChanged)
    Q_PROPERTY(QString extensionSymbol READ extensionSymbol NOTIFY valueChanged)
    Q_PROPERTY(QString installLinkText READ installLinkText CONSTANT)

public:
    using HostSectionModel::HostSectionModel;
    QString title() const { return BrowserControlSetting::title; }
    QString footer() const { return BrowserControlSetting::footer; }
    QString installLinkText() const { return BrowserControlSetting::installLink; }
    bool shown() const { return host() && host()->browserControl().has_value(); }
    bool enabled() const { return shown() && host()->browserControl()->enabled; }
    QString extensionState() const;
    QString extensionText() const;
    QString extensionSymbol() const;
    Q_INVOKABLE void setEnabled(bool on);
    // Asks the host for its state again; a failure is silent.
    Q_INVOKABLE void load();
    // The extension's install page, in the person's browser.
    Q_INVOKABLE void openInstallPage() const;

protected:
    void follow(mgkit::HostModel* h) override;
};

} // namespace mgui
