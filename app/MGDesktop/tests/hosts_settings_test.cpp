// The hosts pane's list follows the hosts and the shown host in place, without a reset.
#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "MGDesktop/Settings/HostsSettingsModel.hpp"
#include "app_fixture.hpp"

namespace mgdesktop::testing {
namespace {

QStringList hostRowIds(const HostsSettingsModel& m) {
    QStringList out;
    for (int i = 0; i < m.rowCount(); ++i) out << m.data(m.index(i), HostsSettingsModel::HostIdRole).toString();
    return out;
}

TEST_F(AppFixture, TheHostsListChangesItsRowsInPlace) {
    HostsSettingsModel m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Warning);
    m.setApp(app_.get());
    ASSERT_EQ(hostRowIds(m), QStringList{"h"});
    QSignalSpy reset(&m, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&m, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&m, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);

    // Another workspace of the shown host: no row changes.
    app_->selectWorkspace("h", "A");
    app_->selectWorkspace("h", "B");
    EXPECT_EQ(changed.count(), 0);

    mgkit::HostRecord r;
    r.id = "k";
    r.name = "Second";
    r.endpoints = {QUrl("ws://127.0.0.1:2")};
    auto* second = app_->hosts()->add(r, false, false);
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(hostRowIds(m), (QStringList{"h", "k"}));

    // Picking the second host changes the two rows that stop and start being shown.
    changed.clear();
    m.choose("k");
    EXPECT_EQ(m.shownHost(), second);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(m.data(m.index(1), HostsSettingsModel::IsShownRole).toBool());
    EXPECT_FALSE(m.data(m.index(0), HostsSettingsModel::IsShownRole).toBool());

    app_->hosts()->removeHost("k");
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(hostRowIds(m), QStringList{"h"});
    EXPECT_EQ(m.shownHostId(), "h");
    EXPECT_TRUE(m.data(m.index(0), HostsSettingsModel::IsShownRole).toBool());
    EXPECT_EQ(reset.count(), 0);
}

// A host with an update to install carries its badge's label in its row, in place.
TEST_F(AppFixture, AHostRowShowsItsUpdateToInstall) {
    HostsSettingsModel m;
    m.setApp(app_.get());
    auto label = [&] { return m.data(m.index(0), HostsSettingsModel::UpdateLabelRole).toString(); };
    EXPECT_EQ(label(), "");
    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&m, &QAbstractItemModel::modelReset);
    snapshot_.info.update.install = mg_proto::domain::InstallKind::Tarball;
    snapshot_.info.update.available = mg_proto::domain::AvailableHostUpdate{"9.9.9", "2026-01-05T09:00:00Z"};
    apply();
    EXPECT_EQ(label(), "Update available: 9.9.9");
    EXPECT_GT(changed.count(), 0);
    // A host the package manager updates has nothing to install here.
    snapshot_.info.update.install = mg_proto::domain::InstallKind::External;
    apply();
    EXPECT_EQ(label(), "");
    EXPECT_EQ(reset.count(), 0);
}

} // namespace
} // namespace mgdesktop::testing
