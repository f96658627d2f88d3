// The browser panel: which addresses load, where a page's landing goes (back list, saving), and
// the panel's wiring to its page, with a stand-in page in place of the web engine.
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "MGDesktop/App/WindowViews.hpp"
#include "MGUI/Controls/KeysHome.hpp"
#include "MGKit/Workspace/BrowserPanelModel.hpp"
#include "desktop_support.hpp"
#include "view_support.hpp"

namespace mgdesktop::testing {
namespace {

using mgkit::BrowserPanelModel;

TEST(BrowserPanel, LoadsOnlyWebAddresses) {
    struct Case {
        const char* typed;
        const char* address; // what the field shows afterwards; "" when it keeps the old text
        const char* loaded;  // what the page is asked to load; "" for nothing
    };
    const Case cases[] = {
        {"localhost:3000", "http://localhost:3000", "http://localhost:3000"},
        {"  127.0.0.1:8080/a?b=1  ", "http://127.0.0.1:8080/a?b=1", "http://127.0.0.1:8080/a?b=1"},
        {"https://example.org/x", "https://example.org/x", "https://example.org/x"},
        {"HTTP://Example.org", "HTTP://Example.org", "http://example.org"},
        {"about:blank", "about:blank", "about:blank"},
        {"file:///etc/passwd", "file:///etc/passwd", ""},
        {"ftp://example.org", "ftp://example.org", ""},
        {"view-source://example.org", "view-source://example.org", ""},
        {"http://", "http://", ""},
        {"http:// spaced host", "", ""},
    };
    for (const auto& c : cases) {
        BrowserPanelModel b;
        QSignalSpy loads(&b, &BrowserPanelModel::loadRequested);
        b.open(QString::fromUtf8(c.typed));
        EXPECT_EQ(b.address(), QString::fromUtf8(c.address)) << c.typed;
        if (*c.loaded) {
            ASSERT_EQ(loads.count(), 1) << c.typed;
            EXPECT_EQ(loads.at(0).at(0).toUrl().toString(), QString::fromUtf8(c.loaded)) << c.typed;
            EXPECT_EQ(b.notice(), BrowserPanelModel().notice()) << c.typed;
        } else {
            EXPECT_EQ(loads.count(), 0) << c.typed;
            EXPECT_EQ(b.pageUrl(), "") << c.typed;
        }
    }
    // What the page asks for itself: the same rule.
    EXPECT_TRUE(BrowserPanelModel::allows(QUrl("https://example.org/")));
    EXPECT_FALSE(BrowserPanelModel::allows(QUrl("file:///home")));
    EXPECT_FALSE(BrowserPanelModel::allows(QUrl("javascript:alert(1)")));
    EXPECT_FALSE(BrowserPanelModel::allows(QUrl("data:text/html,hi")));
    EXPECT_FALSE(BrowserPanelModel::allows(QUrl("qrc:/MossyGecko/Desktop/MainWindow.qml")));
}

TEST(BrowserPanel, SavesWherePagesLandAndGoesBackThroughThem) {
    BrowserPanelModel b;
    QSignalSpy saved(&b, &BrowserPanelModel::saveRequested);
    QSignalSpy loads(&b, &BrowserPanelModel::loadRequested);
    b.setSavedUrl("http://localhost:3000/");
    ASSERT_EQ(loads.count(), 1);
    EXPECT_FALSE(b.canGoBack());
    b.navigated("http://localhost:3000/"); // the saved address itself saves nothing
    EXPECT_EQ(saved.count(), 0);

    b.open("localhost:3000/old");
    b.navigated("http://localhost:3000/new"); // redirected: one entry, the final address saved
    ASSERT_EQ(saved.count(), 1);
    EXPECT_EQ(saved.at(0).at(0).toString(), "http://localhost:3000/new");
    EXPECT_EQ(b.address(), "http://localhost:3000/new");

    b.navigated("http://localhost:3000/clicked"); // a link in the page: a new entry
    EXPECT_EQ(saved.count(), 2);
    b.goBack();
    EXPECT_EQ(loads.last().at(0).toUrl().toString(), "http://localhost:3000/new");
    b.navigated("http://localhost:3000/new");
    EXPECT_EQ(b.address(), "http://localhost:3000/new");
    b.goBack();
    EXPECT_EQ(loads.last().at(0).toUrl().toString(), "http://localhost:3000/");
    b.navigated("http://localhost:3000/");
    EXPECT_FALSE(b.canGoBack());
    const auto before = loads.count();
    b.goBack(); // nothing before the first page
    EXPECT_EQ(loads.count(), before);

    // A later address from the host does not reload the page.
    b.setSavedUrl("http://elsewhere:1/");
    EXPECT_EQ(loads.count(), before);

    BrowserPanelModel fromHost;
    QSignalSpy hostLoads(&fromHost, &BrowserPanelModel::loadRequested);
    fromHost.setSavedUrl("javascript:alert(1)");
    EXPECT_EQ(fromHost.address(), "javascript:alert(1)");
    EXPECT_EQ(hostLoads.count(), 0);
    EXPECT_NE(fromHost.notice(), "");
}

// A page that lands wherever it is sent, except that "/moved" lands on "/moved-here"; `go`
// stands for a link clicked in the page.
constexpr const char* standInPage = R"(
import QtQuick
Item {
    objectName: "stand-in-page"
    property var browser: null
    property var loads: []
    function load(address) {
        loads = loads.concat([String(address)]);
        const s = String(address);
        browser.navigated(s.endsWith("/moved") ? s + "-here" : s);
    }
    function go(address) { browser.navigated(address) }
    Connections {
        target: browser
        function onLoadRequested(address) { load(address) }
    }
}
)";

// The panel in a window of its own, on the stand-in page.
struct PanelWindow {
    QTemporaryDir dir;
    QQmlApplicationEngine engine;
    QObject* root = nullptr;
    void open() {
        QFile page(dir.filePath("StandInPage.qml"));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write(standInPage);
        page.close();
        prepareEngine(engine);
        engine.setInitialProperties({{"pageSource", QUrl::fromLocalFile(page.fileName())}});
        engine.loadData(R"(
            import QtQuick
            import MossyGecko.Desktop
            Window {
                id: win
                width: 700; height: 500; visible: true
                required property url pageSource
                property var saves: []
                BrowserPanelView {
                    objectName: "panel"
                    anchors.fill: parent
                    url: "http://127.0.0.1:3000/"
                    webViewSource: win.pageSource
                    onSave: (address) => win.saves = win.saves.concat([address])
                }
            })");
        ASSERT_FALSE(engine.rootObjects().isEmpty());
        root = engine.rootObjects().constFirst();
    }
};

TEST(BrowserPanelView, TypedAddressesLoadInThePageAndItsLandingsAreSaved) {
    PanelWindow panel;
    ASSERT_NO_FATAL_FAILURE(panel.open());
    auto& engine = panel.engine;
    auto* root = panel.root;
    auto* standIn = findIn(engine, "stand-in-page");
    auto* field = findIn(engine, "browser-address");
    auto* back = findIn(engine, "browser-back");
    ASSERT_TRUE(standIn && field && back);
    auto loads = [&] { return standIn->property("loads").toStringList(); };
    auto saves = [&] { return root->property("saves").toStringList(); };

    // The saved address opens at once and saves nothing.
    EXPECT_EQ(loads(), QStringList{"http://127.0.0.1:3000/"});
    EXPECT_EQ(field->property("text").toString(), "http://127.0.0.1:3000/");
    EXPECT_FALSE(back->property("enabled").toBool());
    EXPECT_TRUE(saves().isEmpty());
    EXPECT_EQ(findIn(engine, "panel")->property("model").value<BrowserPanelModel*>()->notice(), "");

    field->setProperty("text", "localhost:8080/moved");
    QMetaObject::invokeMethod(field, "accepted");
    EXPECT_EQ(loads().last(), "http://localhost:8080/moved");
    EXPECT_EQ(field->property("text").toString(), "http://localhost:8080/moved-here");
    EXPECT_EQ(saves(), QStringList{"http://localhost:8080/moved-here"});
    EXPECT_TRUE(back->property("enabled").toBool());

    QMetaObject::invokeMethod(standIn, "go", Q_ARG(QVariant, "http://localhost:8080/next"));
    EXPECT_EQ(field->property("text").toString(), "http://localhost:8080/next");
    QMetaObject::invokeMethod(back, "clicked");
    EXPECT_EQ(loads().last(), "http://localhost:8080/moved-here");

    // A local file is shown in the field, refused with a notice, and never reaches the page.
    const auto count = loads().size();
    field->setProperty("text", "file:///etc/passwd");
    QMetaObject::invokeMethod(field, "accepted");
    EXPECT_EQ(loads().size(), count);
    EXPECT_NE(findIn(engine, "panel")->property("model").value<BrowserPanelModel*>()->notice(), "");
}

// Shown, the page is where the window's keys come home: it holds them, not the address.
TEST(BrowserPanelView, TheShownPageHoldsTheKeys) {
    PanelWindow panel;
    ASSERT_NO_FATAL_FAILURE(panel.open());
    auto* window = qobject_cast<QQuickWindow*>(panel.root);
    ASSERT_NE(window, nullptr);
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto* standIn = qobject_cast<QQuickItem*>(findIn(panel.engine, "stand-in-page"));
    ASSERT_NE(standIn, nullptr);
    EXPECT_TRUE(mgkit::testing::spinUntil([&] { return standIn->hasActiveFocus(); }))
        << "the keys are on " << keysOn(window);
    EXPECT_EQ(mgui::WindowKeys::of(window)->home(), standIn);
}

} // namespace
} // namespace mgdesktop::testing
