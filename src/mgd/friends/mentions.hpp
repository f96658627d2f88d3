#pragma once
// What stands for a friend mention in the prompt an agent receives.

#include <string>
#include <vector>

#include "mg_proto/friends/project.hpp"

namespace mgd::friends::mentions {

// The hint naming the friend and the projects they share, with how to ask their agent.
std::string text(const std::string& handle, const std::vector<mg_proto::friends::FriendProject>& projects);

} // namespace mgd::friends::mentions
