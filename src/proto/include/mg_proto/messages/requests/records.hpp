#pragma once
// Records of other modules that request parameters carry whole, named here once. Each is read
// and written by its own codec; parameter readers never look inside them.

#include "mg_proto/claude_accounts/chat_account.hpp"
#include "mg_proto/domain/attachment.hpp"
#include "mg_proto/domain/answer.hpp"
#include "mg_proto/domain/draft.hpp"
#include "mg_proto/domain/git.hpp"
#include "mg_proto/domain/host.hpp"
#include "mg_proto/domain/host_settings.hpp"
#include "mg_proto/domain/layout.hpp"
#include "mg_proto/domain/orchestrator.hpp"
#include "mg_proto/domain/prompt.hpp"
#include "mg_proto/domain/provider.hpp"
#include "mg_proto/domain/unity.hpp"
#include "mg_proto/domain/workspace.hpp"
#include "mg_proto/friends/access.hpp"
#include "mg_proto/friends/account.hpp"
#include "mg_proto/live_activity/registration.hpp"
#include "mg_proto/panel/panel.hpp"
#include "mg_proto/panel/patch.hpp"
#include "mg_proto/schedule/settings.hpp"

namespace mg_proto::messages::requests::carried {

// Hosts, devices and links.
using ProviderConfig = domain::ProviderConfig;
using PushRegistration = domain::PushRegistration;
using LiveActivityRegistration = live_activity::LiveActivityRegistration;
using HostLink = domain::HostLink;

// Projects and workspaces.
using ImportSource = domain::ImportSource;
using WorkspacePatch = domain::WorkspacePatch;
using OrchestratorRole = domain::OrchestratorRole;
using RequestOrigin = domain::RequestOrigin;

// Chats.
using ChatAccount = claude_accounts::ChatAccount;
using ChatDraft = domain::ChatDraft;
using PromptContent = domain::PromptContent;
using PromptAnswer = domain::PromptAnswer;
using MediaSize = domain::MediaSize;

// Panels.
using NewPanel = panel::NewPanel;
using PanelUpdate = panel::PanelUpdate;
using PanelPatchOp = panel::PanelPatchOp;
using PanelScope = panel::PanelScope;

// Schedules.
using ScheduleSettings = schedule::ScheduleSettings;

// Interface state and host tools.
using Layout = domain::Layout;
using SidebarView = domain::SidebarView;
using UserPreferences = domain::UserPreferences;
using HostSettings = domain::HostSettings;
using UnityPlayMode = domain::UnityPlayMode;

// Relay account and friends.
using AccountSecret = friends::AccountSecret;
using FriendAccess = friends::FriendAccess;

} // namespace mg_proto::messages::requests::carried
