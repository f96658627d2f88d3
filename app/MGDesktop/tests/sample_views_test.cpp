// Screens over the built-in sample, which needs no daemon.
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "MGKit/Samples/SampleData.hpp"
#include "view_support.hpp"

namespace mgdesktop::testing {
namespace {

struct SampleViews : ::testing::Test {
    QTemporaryDir dir;
    std::unique_ptr<AppModel> app = std::make_unique<AppModel>(unstartedEnvironment(dir));
    std::unique_ptr<QQmlApplicationEngine> engine = std::make_unique<QQmlApplicationEngine>();

    QObject* load(const QUrl& url) {
        app->startWithSamples();
        prepareEngine(*engine);
        engine->setInitialProperties({{"appModel", QVariant::fromValue(app.get())}});
        engine->load(url);
        return engine->rootObjects().isEmpty() ? nullptr : engine->rootObjects().constFirst();
    }
    QObject* find(const QString& name) const { return findIn(*engine, name); }
    void TearDown() override {
        engine.reset();
        app.reset();
    }
};

TEST_F(SampleViews, TheConnectionBannerShowsOnlyHostsThatAreNotConnected) {
    ASSERT_NE(load(mainWindowUrl()), nullptr);
    auto* banner = qobject_cast<QQuickItem*>(find("host-connection-banner"));
    ASSERT_NE(banner, nullptr);
    EXPECT_FALSE(banner->isVisible() && banner->opacity() > 0.5);

    auto* nas = app->hosts()->host(mgkit::SampleData::remoteHostId);
    nas->restore(mgkit::SampleData::remoteHost(), mgkit::ConnectionState::connecting());
    EXPECT_TRUE(spinUntil([&] { return find("host-connection-nas") != nullptr; }, 5s));
    EXPECT_TRUE(spinUntil([&] { return banner->opacity() > 0.99; }, 5s));

    nas->restore(mgkit::SampleData::remoteHost(), mgkit::ConnectionState::connected());
    EXPECT_TRUE(spinUntil([&] { return find("host-connection-nas") == nullptr; }, 5s));
}

} // namespace
} // namespace mgdesktop::testing
