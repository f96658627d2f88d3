#pragma once
// The secondary line of an item row: a project name and a host name, each shown or not.

#include <optional>

#include <QString>

namespace mgkit {

struct SidebarItemDetail {
    std::optional<QString> project;
    bool projectPinned = false;
    std::optional<QString> host;

    // The pin flag alone shows nothing.
    bool isEmpty() const { return !project && !host; }
    friend bool operator==(const SidebarItemDetail&, const SidebarItemDetail&) = default;
};

} // namespace mgkit
