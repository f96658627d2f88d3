#pragma once
// The host's version, how it is installed and its self-update: checking for and installing a
// newer release on hosts that update themselves, with the host's progress and failures as it
// reports them. Both buttons wait while the host's updater is at work.

#include <QString>
#include <QtQml/qqmlregistration.h>

#include "MGUI/Settings/HostSettingSection.hpp"

namespace mgui {

class HostUpdateModel : public mgui::HostSectionModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool shown READ shown NOTIFY valueChanged)
    Q_PROPERTY(QString versionText READ versionText NOTIFY valueChanged)
    Q_PROPERTY(QString installText READ installText NOTIFY valueChanged)
    // Only a host installed from the tarball updates itself, so only it gets the controls.
    Q_PROPERTY(bool updatesItself READ updatesItself NOTIFY valueChanged)
    Q_PROPERTY(QString availableText READ availableText NOTIFY valueChanged)
    Q_PROPERTY(bool canAct READ canAct NOTIFY valueChanged)
    Q_PROPERTY(bool checking READ checking NOTIFY valueChanged)
    // "" (none), "bar", "indeterminate", "spinner" or "text".
    Q_PROPERTY(QString progressKind READ progressKind NOTIFY valueChanged)
    Q_PROPERTY(QString progressText READ progressText NOTIFY valueChanged)
    Q_PROPERTY(double progressValue READ progressValue NOTIFY valueChanged)
    Q_PROPERTY(QString downloadedText READ downloadedText NOTIFY valueChanged)
    // The host's own failure text of the last update.
    Q_PROPERTY(QString hostError READ hostError NOTIFY valueChanged)
    Q_PROPERTY(QString footer READ footer CONSTANT)
    Q_PROPERTY(QString updateTitle READ updateTitle CONSTANT)
    Q_PROPERTY(QString checkTitle READ checkTitle CONSTANT)

public:
    using HostSectionModel::HostSectionModel;
    QString title() const;
    bool shown() const { return host() && host()->info().has_value(); }
    QString versionText() const;
    QString installText() const;
    bool updatesItself() const;
    QString availableText() const;
    bool canAct() const;
    bool checking() const;
    QString progressKind() const;
    QString progressText() const;
    double progressValue() const;
    QString downloadedText() const;
    QString hostError() const;
    QString footer() const;
    QString updateTitle() const;
    QString checkTitle() const;
    Q_INVOKABLE void check();
    Q_INVOKABLE void install();
};

} // namespace mgui
