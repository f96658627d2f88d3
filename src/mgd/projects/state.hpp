#pragma once
// What the project and sidebar-folder operations share across requests: the locks that keep
// concurrent edits from losing writes, and the seam to the project emoji picker.

#include <functional>
#include <mutex>
#include <string>

namespace mgd::projects {

struct State {
    // Held by every operation on the folder tree (folders, project and workspace moves, folder
    // removal and pruning) for its checks and writes, so two moves cannot together make a cycle
    // or a fourth level. Taken before `records`, never after it.
    std::mutex tree;
    // Held across a project write and its "projectChanged", so events leave in store order.
    std::mutex records;
    // Held from the duplicate check of an added folder to its store write, so one folder added
    // twice at once still makes one project.
    std::mutex adding;
    // Asks the emoji picker to choose an emoji for a project; set once by the picker before the
    // daemon serves. Unset: nobody picks (the project keeps "pending").
    std::function<void(const std::string& project_id)> request_emoji;
};

} // namespace mgd::projects
