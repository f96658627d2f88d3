#pragma once
// The app's side of the user's preferences (the lane arithmetic of the sidebar), saved sidebar
// views, layouts, browser control and Unity state.

#include <cstdint>
#include <optional>
#include <vector>

#include <QString>

#include "mg_proto/domain/host_settings.hpp"
#include "mg_proto/domain/layout.hpp"
#include "mg_proto/domain/unity.hpp"
#include "mg_proto/domain/workspace.hpp"

namespace mgkit {

using mg_proto::domain::BrowserControl;
using mg_proto::domain::BrowserExtension;
using mg_proto::domain::UnityEditor;
using mg_proto::domain::UnityPlayMode;
using mg_proto::domain::UnityState;
using mg_proto::domain::UserPreferences;
using mg_proto::domain::WorkspaceStatus;
using LayoutDocument = mg_proto::domain::Layout;
using SidebarViewRecord = mg_proto::domain::SidebarView;

inline constexpr std::uint64_t defaultArchiveAfterSecs = 86400;

// Where the user installs the Claude in Chrome extension.
const QString& browserExtensionURL();

// The lane order, completed with the lanes it leaves out in the order doing, review, done.
std::vector<WorkspaceStatus> lanes(const UserPreferences& preferences);

// `moving` placed where `target` stands (after it when moving toward the end, before it when
// toward the start), stamped `at`.
UserPreferences moving(const UserPreferences& preferences, WorkspaceStatus moving, WorkspaceStatus target,
                       std::int64_t at);

// The lane `offset` lanes away from `status`, if there is one.
std::optional<WorkspaceStatus> lane(const UserPreferences& preferences, int offset, WorkspaceStatus status);

// The latest changed (the first among equals); the host's defaults for none.
UserPreferences newest(const std::vector<UserPreferences>& all);

} // namespace mgkit
