#include <memory>

#include <QColor>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

#include <gtest/gtest.h>

#include "MGKit/Samples/SampleData.hpp"
#include "MGDesktop/App/WindowViews.hpp"
#include "MGUI/Symbols/SymbolCatalog.hpp"
#include "MGUI/Symbols/SymbolMap.hpp"

namespace {

using mgui::symbolFile;
using mgui::symbolImage;

QString fileName(const QString& name) { return symbolFile(name).section(u'/', -1); }

TEST(Symbols, NamesFallBackToShorterFormsThenTheDot) {
    struct Case {
        const char* name;
        const char* file;
    };
    const Case cases[] = {
        {"checkmark.circle.fill", "checkmark.circle.fill.svg"},
        {"pin.slash", "pin.slash.svg"},
        {"server.rack.badge.plus", "server.rack.svg"}, // a badge variant without a drawing
        {"folder.fill.badge.gearshape", "folder.fill.svg"},
        {"no.such.symbol", "dot.svg"},
        {"", "dot.svg"},
        // Names from a host never reach outside the drawings.
        {"../../MossyGecko/Desktop/MainWindow.qml", "dot.svg"},
        {"checkmark/../../x", "dot.svg"},
        {".circle", "dot.svg"},
    };
    for (const auto& c : cases) EXPECT_EQ(fileName(QString::fromUtf8(c.name)), QString::fromUtf8(c.file)) << c.name;
    EXPECT_TRUE(mgui::hasSymbol(QStringLiteral("terminal")));
    EXPECT_FALSE(mgui::hasSymbol(QStringLiteral("server.rack.badge.plus")));
}

// A panel's own symbol that has no drawing falls back to the panel default: the sample panels
// name only symbols we draw.
// Each animated state moves its own way: working taps, needs input waves (a wiggle with a long
// pause), monitoring traces; the others and reduced motion stand still.
TEST(Symbols, AnimatedStatesMoveEachTheirOwnWay) {
    struct Case {
        const char* symbol;
        const char* motion;
        bool wiggles, traces;
    };
    const Case cases[] = {
        {"hammer.fill", "tap", true, false},
        {"hammer.circle.fill", "tap", true, false}, // the lane's form
        {"hand.raised.fill", "wave", true, false},
        {"waveform.path.ecg", "trace", false, true},
        {"checkmark", "", true, false}, // not a state that moves: the plain wiggle when asked to
    };
    QQmlEngine engine;
    mgdesktop::prepareEngine(engine);
    QQmlComponent component(&engine);
    component.setData("import MossyGecko.UI\nStateIconView { animated: true }", QUrl("qrc:/state-icon-test.qml"));
    for (const auto& c : cases) {
        EXPECT_EQ(mgui::SymbolCatalog::stateMotion(c.symbol), c.motion) << c.symbol;
        std::unique_ptr<QObject> view(component.create());
        ASSERT_NE(view, nullptr) << component.errorString().toStdString();
        view->setProperty("symbol", QString(c.symbol));
        auto* wiggle = view->findChild<QObject*>("state-icon-wiggle");
        auto* trace = view->findChild<QObject*>("state-icon-trace");
        ASSERT_TRUE(wiggle && trace);
        EXPECT_EQ(view->property("motion").toString(), c.motion) << c.symbol;
        EXPECT_EQ(wiggle->property("running").toBool(), c.wiggles) << c.symbol;
        EXPECT_EQ(trace->property("running").toBool(), c.traces) << c.symbol;
        view->setProperty("reduceMotion", true);
        EXPECT_FALSE(wiggle->property("running").toBool() || trace->property("running").toBool()) << c.symbol;
    }
    EXPECT_EQ(mgui::SymbolCatalog::stateMotion("hand.raised.fill"), "wave");
}

// A panel's symbol we cannot draw shows as the panels' symbol, not as a dot; one we draw in a
// shorter form stays. "Open in Browser" has its own drawing.
TEST(Symbols, PanelSymbolsWithoutADrawingShowThePanelsSymbol) {
    EXPECT_EQ(mgui::SymbolCatalog::panelSymbol("chart.bar"), "chart.bar");
    EXPECT_EQ(mgui::SymbolCatalog::panelSymbol("server.rack.badge.plus"), "server.rack.badge.plus");
    EXPECT_EQ(mgui::SymbolCatalog::panelSymbol("no.such.symbol"), "rectangle.3.group");
    EXPECT_EQ(mgui::SymbolCatalog::panelSymbol(""), "rectangle.3.group");
    EXPECT_EQ(fileName("safari"), "safari.svg");
    EXPECT_EQ(fileName("rectangle.3.group"), "rectangle.3.group.svg");
}

TEST(Symbols, TheSamplePanelsSymbolsHaveDrawings) {
    for (const auto& p : mgkit::SampleData::panels())
        if (p.symbol) {
            EXPECT_TRUE(mgui::hasSymbol(QString::fromStdString(*p.symbol))) << *p.symbol;
        }
}

TEST(Symbols, TheDrawingTakesTheColourAndWhiteCutsThrough) {
    const QColor red(220, 30, 40);
    const QImage disc = symbolImage(QStringLiteral("circle.fill"), QSize(48, 48), red);
    ASSERT_EQ(disc.size(), QSize(48, 48));
    EXPECT_EQ(disc.pixelColor(24, 24), red);
    EXPECT_EQ(disc.pixelColor(1, 1).alpha(), 0);

    // The check inside the filled circle is a hole: its stroke passes (30, 30) in 48 px.
    const QImage check = symbolImage(QStringLiteral("checkmark.circle.fill"), QSize(48, 48), red);
    EXPECT_EQ(check.pixelColor(21, 31).alpha(), 0);
    EXPECT_EQ(check.pixelColor(24, 8), red);

    // An unknown name still draws something: the dot.
    const QImage dot = symbolImage(QStringLiteral("nope"), QSize(24, 24), red);
    EXPECT_EQ(dot.pixelColor(12, 12), red);
    EXPECT_TRUE(symbolImage(QStringLiteral("dot"), QSize(), red).isNull());
}

} // namespace
