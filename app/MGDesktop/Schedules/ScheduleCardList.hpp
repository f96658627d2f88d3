#pragma once
// The schedule list as rows: one card per active schedule of every host (hosts in the
// directory's order, by name within a host), then, when any is archived, the archived header and,
// while unfolded, the archived cards, newest archived first. Each card carries its texts, its
// badge counts and its shown runs; rows change in place.

#include <QDateTime>
#include <QTimeZone>

#include "MGDesktop/App/Selections.hpp"
#include "MGKit/Directory/CrossHostItems.hpp"
#include "MGKit/Records/RecordListModel.hpp"

namespace mgkit {
class HostDirectory;
}

namespace mgdesktop {

class ScheduleFolds;

class ScheduleCardList : public mgkit::RecordListModel {
    Q_OBJECT

public:
    explicit ScheduleCardList(QObject* parent = nullptr);

    // Rebuilds the rows from the directory, the folds and the selected run, at `now` in `zone`.
    void update(const mgkit::HostDirectory& directory, const ScheduleFolds& folds,
                const std::optional<RunSelection>& selectedRun, const QDateTime& now, const QTimeZone& zone);
    // The schedule of a card's key ("host id/schedule id").
    std::optional<mgkit::ScheduleItem> item(const QString& key) const;

private:
    std::vector<mgkit::ScheduleItem> items_;
};

} // namespace mgdesktop
