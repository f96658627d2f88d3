#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "MGKit/Samples/SampleData.hpp"
#include "view_support.hpp"

namespace mgdesktop::testing {
namespace {

TEST(SampleStart, TheSampleHostsShowWithoutADaemonAndAreNeverSaved) {
    QTemporaryDir dir;
    AppModel app(unstartedEnvironment(dir));
    app.startWithSamples();
    auto& directory = app.hosts()->directory();
    ASSERT_EQ(directory.hostCount(), 2);
    auto* local = directory.host(mgkit::SampleData::hostId);
    ASSERT_NE(local, nullptr);
    EXPECT_TRUE(local->isConnected());
    EXPECT_EQ(local->sessions().size(), 15u);
    EXPECT_EQ(local->journals().at(mgkit::SampleData::chatSessionId).size(), 16u);
    // Nothing answers a sample host's reads: every chat shows a journal, empty where the sample
    // gives none, rather than loading forever.
    for (const auto& [id, session] : local->sessions()) EXPECT_TRUE(local->journals().contains(id)) << id;
    EXPECT_NE(directory.host(mgkit::SampleData::remoteHostId), nullptr);
    EXPECT_FALSE(app.daemon().lastPairing());
    // A second start does nothing.
    app.startWithSamples();
    EXPECT_EQ(directory.hostCount(), 2);

    // Saving the remote hosts leaves the sample out.
    directory.removeHost(mgkit::SampleData::hostId);
    QFile settings(dir.path() + "/settings.ini");
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    const QByteArray text = settings.readAll();
    EXPECT_TRUE(text.contains("hostRecords")) << text.toStdString();
    EXPECT_FALSE(text.contains(QByteArray::fromStdString(mgkit::SampleData::remoteHostId))) << text.toStdString();
}

} // namespace
} // namespace mgdesktop::testing
