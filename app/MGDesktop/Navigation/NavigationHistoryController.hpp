#pragma once
// Turns the app model's state into history entries and back: what the main window shows, which
// entries still have their target, moving the cursor and showing an entry, and entry titles.

#include <optional>
#include <vector>

#include <QString>

#include "MGDesktop/Navigation/NavigationHistory.hpp"

namespace mgdesktop {

class AppModel;

class NavigationHistoryController {
public:
    explicit NavigationHistoryController(AppModel& app) : app_(app) {}

    std::optional<NavigationEntry> shown() const;
    void recordShown();
    // The entries one can move to, nearest first; entries whose target is gone are skipped.
    std::vector<int> indices(NavigationDirection direction) const;
    void goTo(int index);
    // Moves to the nearest available entry that way; false when there is none.
    bool go(NavigationDirection direction);
    QString title(int index) const;
    bool isAvailable(const NavigationEntry& entry) const;

private:
    void show(const NavigationEntry& entry);
    AppModel& app_;
};

} // namespace mgdesktop
