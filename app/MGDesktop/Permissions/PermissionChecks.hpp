#pragma once
// The probes through which the app asks the system about its permissions, as one value of four
// operations: the real ones (`system()`) or a scripted table chosen by MG_PERMISSIONS_FAKE
// ("fda=missing,automation=notDetermined"; a listed permission takes its state, the others are
// granted). No probe fails: what cannot be answered is `unknown`.
//
// On Linux:
// - Full Disk Access: no such gate exists. The probe opens the home folder read-only, the way
//   other systems' protected files are probed: it opens (granted) unless a sandbox refuses it
//   (missing); a home that is not there gives unknown.
// - Automation: not needed, as no app asks before another may quit it.
// - Notifications: granted when the session bus answers and offers org.freedesktop.Notifications
//   (running or activatable); missing when the bus has no such service; unknown without a bus.
//   Asking for them does nothing: that service has no authorization to ask for.
// - Local network: never probed (unknown), as elsewhere.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QProcessEnvironment>
#include <QString>

#include <qcoro/qcorotask.h>

#include "MGDesktop/Permissions/Permission.hpp"

namespace mgdesktop {

struct PermissionChecks {
    std::function<QCoro::Task<PermissionState>()> fullDiskAccess;
    std::function<QCoro::Task<PermissionState>(bool ask)> automation;
    std::function<QCoro::Task<PermissionState>()> notifications;
    std::function<QCoro::Task<void>()> requestNotifications;
    // Whether this system has a settings page to open for the permission.
    std::function<bool(Permission)> hasSettings = [](Permission) { return false; };
    // Opens it; false when nothing opened.
    std::function<bool(Permission)> openSettings = [](Permission) { return false; };

    static PermissionChecks system();
    // The scripted table; malformed pieces are skipped and a repeated permission keeps its first
    // state.
    static PermissionChecks fake(const QString& value);
    static std::map<Permission, PermissionState> parseFake(const QString& value);
    // fake() when MG_PERMISSIONS_FAKE is present (also empty), else system().
    static PermissionChecks launch(const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());
};

// The probe of one path: granted when it opens read-only, missing on EPERM or EACCES, none on
// any other failure.
std::optional<PermissionState> probePath(const std::string& path);
// The first candidate that answers decides, probed once more; unknown when none answers.
PermissionState probeFirstAnswering(const std::vector<std::string>& candidates);
// The notification service on the session bus, as above; blocking (run it off the GUI thread).
PermissionState notificationServiceState();

} // namespace mgdesktop
