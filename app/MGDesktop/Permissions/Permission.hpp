#pragma once
// The app's four permissions and what is known of each, with their raw values (accessibility
// identifiers and MG_PERMISSIONS_FAKE use them), and the checklist's texts.
//
// Linux has none of the prompts these stand for on other systems, so one more state says so:
// `notNeeded`, which counts as fine everywhere a grant does.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include <QString>

namespace mgdesktop {

enum class Permission : std::uint8_t { fullDiskAccess, automation, notifications, localNetwork };
inline constexpr std::array allPermissions{Permission::fullDiskAccess, Permission::automation,
                                           Permission::notifications, Permission::localNetwork};

enum class PermissionState : std::uint8_t { granted, missing, notDetermined, unknown, notNeeded };

std::string_view rawValue(Permission p);
std::string_view rawValue(PermissionState s);
std::optional<Permission> permissionFrom(std::string_view raw);
std::optional<PermissionState> permissionStateFrom(std::string_view raw);

enum class PermissionBadge : std::uint8_t { allowed, needed, optional, notNeeded };
enum class PermissionAction : std::uint8_t { openSettings, request };

// Full Disk Access is the only permission the app needs; the others never hold up "All set".
inline constexpr bool isRequired(Permission p) { return p == Permission::fullDiskAccess; }

struct PermissionText {
    static QString icon(Permission p);
    static QString title(Permission p);
    static QString explanation(Permission p);
    // What the check does on this system.
    static QString systemNote(Permission p);
    static QString label(PermissionBadge b);
    static QString symbol(PermissionBadge b);
    static QString color(PermissionBadge b);
};

} // namespace mgdesktop
