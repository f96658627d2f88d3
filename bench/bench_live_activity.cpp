// The live-activity state computed from 500 chats in 50 workspaces (a mix of working, waiting,
// failed, idle and unread chats). Prints the median time per computation.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "mgd/live_activity/entries.hpp"

namespace dom = mg_proto::domain;
using Clock = std::chrono::steady_clock;

int main() {
    std::vector<dom::Project> projects(5);
    for (int p = 0; p < 5; ++p) {
        projects[p].id = "p" + std::to_string(p);
        projects[p].name = "project " + std::to_string(p);
    }
    std::vector<dom::Workspace> workspaces(50);
    for (int w = 0; w < 50; ++w) {
        workspaces[w].id = "w" + std::to_string(w);
        // Ten workspaces to a project: w7 and w12 both belong to p2.
        workspaces[w].projectId = "p" + std::to_string(w % 5);
        workspaces[w].branch = "feature/branch-number-" + std::to_string(w);
        workspaces[w].status = w % 3 == 0 ? dom::WorkspaceStatus::Review : dom::WorkspaceStatus::Doing;
        workspaces[w].lastActivityAt = w;
    }
    std::vector<dom::AgentSession> chats;
    const dom::AgentActivity kinds[] = {dom::AgentActivity::Working, dom::AgentActivity::Idle,
                                        dom::AgentActivity::NeedsInput, dom::AgentActivity::Error,
                                        dom::AgentActivity::Monitoring};
    for (int c = 0; c < 500; ++c) {
        auto chat = dom::new_session("c" + std::to_string(c), "claude", "w" + std::to_string(c % 50), std::nullopt, c);
        chat.title = "a chat with a reasonably long title number " + std::to_string(c);
        // As 50 is a multiple of 5, the ten chats of a workspace share one activity: c7, c57 and
        // c107 are all in w7 and all NeedsInput.
        chat.activity = kinds[c % 5];
        // This leaves 125 chats unread, five in each even-numbered workspace and none in the
        // others: of w2's chats, c2 is read and c52 unread.
        chat.unread = c % 4 == 0;
        chat.lastActivityAt = c;
        chats.push_back(std::move(chat));
    }
    std::vector<double> us;
    std::size_t sink = 0;
    for (int round = 0; round < 200; ++round) {
        auto start = Clock::now();
        auto state = mgd::live_activity::state_of(chats, workspaces, projects, {}, {});
        // The clock is read while the state is still alive, so freeing it is not in the time.
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        // Using the result keeps the computation from being optimised away. The sum also sets the
        // exit status, which is 1 if it stays zero.
        sink += state.entries.size() + state.running;
    }
    std::sort(us.begin(), us.end());
    // Of 200 sorted times, index 100 is the upper of the two middle ones.
    std::printf("live_activity_entries_500_chats %.1f us\n", us[us.size() / 2]);
    return sink == 0;
}
