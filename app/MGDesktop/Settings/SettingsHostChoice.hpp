#pragma once
// The host the settings window is asked to show, for places outside it that open one host's
// settings (a host header's update badge). Kept beside the app model, so the hosts pane, made
// only when the window opens, finds the request it missed.

#include <string>

#include <QObject>

namespace mgdesktop {

class SettingsHostChoice : public QObject {
    Q_OBJECT

public:
    // The one kept beside this app model, made on first use.
    static SettingsHostChoice& of(QObject& appModel);
    const std::string& hostId() const { return hostId_; }
    void choose(const std::string& hostId);

signals:
    void chosen();

private:
    using QObject::QObject;
    std::string hostId_;
};

} // namespace mgdesktop
