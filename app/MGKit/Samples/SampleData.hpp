#pragma once
// The built-in sample: whole hosts (projects, workspaces, chats, journals, schedules, inbox,
// friends, pictures) that views are shown on without a daemon, for previews and screenshots.
// Nothing on the app's normal path reads it. The records come from JSON fixtures compiled into
// the program and are read through the same declarations as the wire.
//
// Fixed times count back from `referenceInstant`; records that must look recent (rate limits,
// background tasks, schedules, runs, inbox) are aged from the current time on each build.
// Builders return fresh values on every call.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QByteArray>

#include "MGKit/Records/HostSnapshot.hpp"
#include "MGKit/Chat/AttachmentUpload.hpp"
#include "mg_proto/domain/chat_search.hpp"
#include "mg_proto/domain/draft.hpp"
#include "mg_proto/friends/project.hpp"
#include "mg_proto/live_activity/state.hpp"
#include "mg_proto/panel/event.hpp"
#include "MGKit/Records/Providers.hpp"
#include "MGKit/Records/RateLimits.hpp"
#include "MGKit/Records/Reports.hpp"

namespace mgkit::SampleData {

using mg_proto::domain::ChatDraft;
using mg_proto::domain::ChatSearchHit;
using mg_proto::friends::FriendProject;

inline constexpr std::int64_t referenceInstant = 1792000000000; // 2026-10-14 17:46:40 UTC

inline const std::string hostId = "local";
inline const std::string remoteHostId = "nas";
inline const std::string chatSessionId = "session-chat";
inline const std::string reviewSessionId = "session-review";
inline const std::string forkSessionId = "session-fork";
inline const std::string workingSessionId = "session-levels";
inline const std::string workingSubagentId = "child-profiler";
inline const std::string monitoringSessionId = "session-build";
inline const std::string featureWorkspaceId = "workspace-feature";
inline const std::string folderWorkspaceId = "workspace-notes";
inline const std::string dependencyScheduleId = "schedule-dependencies";
inline const std::string triageScheduleId = "schedule-triage";
inline const std::string releaseNotesScheduleId = "schedule-release-notes";
inline const std::string swapScheduleId = "schedule-swap";
inline const std::string workingRunId = "run-dependencies-latest";
inline const std::string friendHandle = "maya";
inline const std::string friendSessionId = "session-friend-" + friendHandle;
inline const std::string friendChatSessionId = "session-" + friendHandle + "-relay";
inline const std::string archivedSessionId = "session-archived-flaky";
inline const std::string freeChatSessionId = "session-free-concurrency";
inline const std::string remoteFreeChatSessionId = "session-free-" + remoteHostId;
inline const std::string gameProjectId = "project-starminer";
inline const std::string panelId = "panel-questions";
inline const std::string pinnedPanelId = "panel-level-import";
inline const std::string runPanelId = "panel-dependency-report";
inline const std::string webPanelId = "panel-web-preview";

// Shared values, made once.
const OrchestratorRole& orchestratorRole();
const std::vector<GitBranch>& branches();
const std::vector<AvailableCommand>& commands();
const QByteArray& orangePNG();
const QByteArray& levelSelectPNG();

// Built on every call; rate limits and schedules carry times from now.
RateLimits rateLimits();
std::vector<Schedule> schedules();
std::vector<InboxMessage> inbox();
FriendsState friends();
// The questions panel, the pinned level import with its glance, the run's report and a web
// panel: every node kind, tone, button style and delivery among them; and three events of the
// questions panel.
std::vector<AgentPanel> panels();
std::vector<mg_proto::panel::PanelEvent> panelEvents();

// The main sample host: a chat waiting for the user, a working chat with a queued prompt, a
// monitoring chat with background tasks, a pending fork, a friend's chat, free chats,
// scheduled runs, workspaces in every lane, an orchestrator and its delegates, two Unity states.
HostSnapshot host();
// The main host with three archived chats; with a pull request on five workspaces; with folders.
HostSnapshot archivedChatsHost();
HostSnapshot pullRequestHost();
HostSnapshot folderedHost();
// A second host with one project, two workspaces and two chats; then with two pinned projects
// among four; then with its project in a folder.
HostSnapshot remoteHost();
HostSnapshot pinnedRemoteHost();
HostSnapshot folderedRemoteHost();
DirectoryListing remoteDirectory();

// Hosts with as many projects, workspaces and chats as asked, numbered across the hosts and
// dealt out in turn; the same arguments give the same hosts. Counts below 0 count as 0.
std::vector<HostSnapshot> busyHosts(int hostCount, int projectCount, int workspaceCount, int sessionsPerWorkspace);

// Journals that exercise one transcript feature each, on any chat id.
std::vector<JournalItem> friendJournal(const std::string& sessionId);
// A narrow and a wide Markdown table; screenshots as media; an orchestrator driving other chats
// through `mg`; a prompt that mentions a friend.
std::vector<JournalItem> tableJournal(const std::string& sessionId);
std::vector<JournalItem> mediaJournal(const std::string& sessionId);
std::vector<JournalItem> mgJournal(const std::string& sessionId);
std::vector<JournalItem> mentionJournal(const std::string& sessionId);
// The projects the sample friend shares.
std::vector<FriendProject> friendProjects();
// A draft written on a phone; search hits for `searchQuery`; two phone glances.
ChatDraft otherDeviceDraft();
inline const std::string searchQuery = "relay";
std::vector<ChatSearchHit> chatSearchHits();
std::vector<mg_proto::live_activity::LiveActivityGlance> liveActivityGlances();
// A finished picture, a 700 MiB video 40 % uploaded (a sparse file, not 700 MiB written) and a
// failed upload; each in a temporary folder it removes. Throws the file system's error.
std::vector<std::shared_ptr<AttachmentUpload>> uploads();
std::shared_ptr<AttachmentUpload> finishedUpload(const QByteArray& data, const QString& name);
// Six items a turn; fewer than one turn gives one.
std::vector<JournalItem> longJournal(const std::string& sessionId, int turns);

} // namespace mgkit::SampleData
