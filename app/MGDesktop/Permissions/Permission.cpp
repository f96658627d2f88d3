/*
 * Maps the permission, state and badge enums to fixed strings: raw values that can be parsed back,
 * and the texts, symbol names and colours that PermissionsModel::rows() puts in the checklist. The
 * parsers search through rawValue(), so both directions share one table. The switches name their
 * enumerators without a default and end in an empty result for a value outside them.
 */
#include "MGDesktop/Permissions/Permission.hpp"

namespace mgdesktop {

// The raw value need not match the enumerator: fullDiskAccess is "fda". Parsing relies on the
// strings being distinct, since the first match wins. The views point at string literals, so they
// stay valid for the whole run.
std::string_view rawValue(Permission p) {
    switch (p) {
    case Permission::fullDiskAccess: return "fda";
    case Permission::automation: return "automation";
    case Permission::notifications: return "notifications";
    case Permission::localNetwork: return "localNetwork";
    }
    return {};
}

// These strings are the right-hand side of an MG_PERMISSIONS_FAKE pair, so renaming one changes
// which scripted tables are understood.
std::string_view rawValue(PermissionState s) {
    switch (s) {
    case PermissionState::granted: return "granted";
    case PermissionState::missing: return "missing";
    case PermissionState::notDetermined: return "notDetermined";
    case PermissionState::unknown: return "unknown";
    case PermissionState::notNeeded: return "notNeeded";
    }
    return {};
}

// Compares exactly, including case: "fda" gives fullDiskAccess, while "FDA" and "fullDiskAccess"
// give none.
std::optional<Permission> permissionFrom(std::string_view raw) {
    for (auto p : allPermissions)
        if (rawValue(p) == raw) return p;
    return std::nullopt;
}

std::optional<PermissionState> permissionStateFrom(std::string_view raw) {
    // The states have no shared array like allPermissions, so a new one must also be added to this
    // list, or its raw value could be written but not read back.
    for (auto s : {PermissionState::granted, PermissionState::missing, PermissionState::notDetermined,
                   PermissionState::unknown, PermissionState::notNeeded})
        if (rawValue(s) == raw) return s;
    return std::nullopt;
}

QString PermissionText::icon(Permission p) {
    switch (p) {
    case Permission::fullDiskAccess: return QStringLiteral("externaldrive");
    case Permission::automation: return QStringLiteral("gearshape.2");
    case Permission::notifications: return QStringLiteral("bell.badge");
    case Permission::localNetwork: return QStringLiteral("network");
    }
    return {};
}

QString PermissionText::title(Permission p) {
    switch (p) {
    case Permission::fullDiskAccess: return QStringLiteral("Full Disk Access");
    case Permission::automation: return QStringLiteral("Automation");
    case Permission::notifications: return QStringLiteral("Notifications");
    case Permission::localNetwork: return QStringLiteral("Local Network");
    }
    return {};
}

QString PermissionText::explanation(Permission p) {
    switch (p) {
    case Permission::fullDiskAccess:
        return QStringLiteral("Lets agents' tools read other apps' data without asking for every new process.");
    case Permission::automation: return QStringLiteral("Lets mossy.gecko ask other apps to save and quit.");
    case Permission::notifications: return QStringLiteral("Tells you when an agent finishes or needs your input.");
    // PermissionsModel::refresh() sets this permission to unknown without a probe, so the text
    // tells the user where to look instead.
    case Permission::localNetwork:
        return QStringLiteral("Connects to agent hosts on your network. macOS can't report it; check it in System Settings.");
    }
    return {};
}

// The notes describe how PermissionChecks::system() treats a permission, so a changed probe needs
// its note changed too.
QString PermissionText::systemNote(Permission p) {
    switch (p) {
    case Permission::fullDiskAccess:
        return QStringLiteral("Linux has no such gate: the check opens your home folder, which only a sandbox refuses.");
    case Permission::automation: return QStringLiteral("Not needed on Linux: no app asks before another may quit it.");
    case Permission::notifications:
        return QStringLiteral("Sent through the desktop's notification service when the session bus offers one.");
    case Permission::localNetwork: return QStringLiteral("Linux does not gate it.");
    }
    return {};
}

QString PermissionText::label(PermissionBadge b) {
    switch (b) {
    case PermissionBadge::allowed: return QStringLiteral("Allowed");
    case PermissionBadge::needed: return QStringLiteral("Needed");
    case PermissionBadge::optional: return QStringLiteral("Optional");
    case PermissionBadge::notNeeded: return QStringLiteral("Not needed");
    }
    return {};
}

QString PermissionText::symbol(PermissionBadge b) {
    switch (b) {
    case PermissionBadge::allowed: return QStringLiteral("checkmark.circle.fill");
    case PermissionBadge::needed: return QStringLiteral("exclamationmark.circle.fill");
    case PermissionBadge::optional: return QStringLiteral("circle.dashed");
    case PermissionBadge::notNeeded: return QStringLiteral("checkmark.circle");
    }
    return {};
}

// Optional and not needed share gray; label() and symbol() still tell them apart.
QString PermissionText::color(PermissionBadge b) {
    switch (b) {
    case PermissionBadge::allowed: return QStringLiteral("green");
    case PermissionBadge::needed: return QStringLiteral("orange");
    case PermissionBadge::optional:
    case PermissionBadge::notNeeded: return QStringLiteral("gray");
    }
    return {};
}

} // namespace mgdesktop
