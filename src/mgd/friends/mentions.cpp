#include "mgd/friends/mentions.hpp"

namespace mgd::friends::mentions {

std::string text(const std::string& handle, const std::vector<mg_proto::friends::FriendProject>& projects) {
    if (projects.empty())
        return "[mossy.gecko] @" + handle +
               " is the user's mossy.gecko friend, but none of their online hosts shares a project with the user.";
    std::string out = "[mossy.gecko] @" + handle + " is the user's mossy.gecko friend. Projects @" + handle +
                      " shares with the user:";
    for (const auto& p : projects) {
        out += "\n- `" + p.name + "` on " + p.hostName + " (";
        out += p.level == mg_proto::friends::AccessLevel::Read ? "read only" : "read and write";
        out += ")";
    }
    out += "\nAsk their agent with `mg friend ask " + handle +
           " --project <project> \"<message>\" --wait` (add `--friend-host <host>` when several hosts share a "
           "project name); it prints the reply. Continue that chat with `--chat <id>`.";
    return out;
}

} // namespace mgd::friends::mentions
