#include <memory>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <QColor>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

#include <gtest/gtest.h>

#include "MGKit/Samples/SampleData.hpp"
#include "MGDesktop/App/WindowViews.hpp"
#include "MGUI/Symbols/SymbolCatalog.hpp"
#include "MGUI/Symbols/SymbolMap.hpp"
#include "MGUI/Types/ChatLook.hpp"
#include "MGKit/Records/StateIcon.hpp"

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
        {"checkmark", "", false, false}, // not a state that moves: still, even when asked to move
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
        auto* glyph = view->property("glyph").value<QObject*>();
        ASSERT_NE(glyph, nullptr) << c.symbol;
        auto* wiggle = glyph->findChild<QObject*>("state-icon-wiggle");
        auto* trace = glyph->findChild<QObject*>("state-icon-trace");
        ASSERT_TRUE(wiggle && trace);
        EXPECT_EQ(view->property("motion").toString(), c.motion) << c.symbol;
        EXPECT_EQ(wiggle->property("running").toBool(), c.wiggles) << c.symbol;
        EXPECT_EQ(trace->property("running").toBool(), c.traces) << c.symbol;
        view->setProperty("reduceMotion", true);
        EXPECT_FALSE(wiggle->property("running").toBool() || trace->property("running").toBool()) << c.symbol;
    }
    EXPECT_EQ(mgui::SymbolCatalog::stateMotion("hand.raised.fill"), "wave");
}

// Spins the event loop (and so the animations) for `ms`.
void spinFor(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The drawn symbol of a state icon's current glyph.
QQuickItem* drawnSymbol(QObject* view) {
    auto* glyph = qobject_cast<QQuickItem*>(view->property("glyph").value<QObject*>());
    return glyph && !glyph->childItems().isEmpty() ? glyph->childItems().constFirst() : nullptr;
}

// A new mark replaces the glyph: the old one goes (shrinking) while the new one pops in, and
// once the swap is over the icon is at rest whatever motion the old mark was in the middle of:
// upright, opaque, at its size, and the only glyph left.
TEST(Symbols, AStateIconSwapsItsGlyphAndComesToRestAfterEveryChange) {
    QQmlEngine engine;
    mgdesktop::prepareEngine(engine);
    QQmlComponent component(&engine);
    component.setData("import MossyGecko.UI\nStateIconView { animated: true }", QUrl("qrc:/state-icon-swap-test.qml"));
    const char* marks[] = {"hammer.fill", "waveform.path.ecg", "hand.raised.fill", "checkmark"};
    for (const char* from : marks)
        for (const char* to : marks) {
            if (std::string_view(from) == to) continue;
            std::unique_ptr<QObject> view(component.create());
            ASSERT_NE(view, nullptr) << component.errorString().toStdString();
            view->setProperty("symbol", QString(from));
            auto* old = view->property("glyph").value<QObject*>();
            spinFor(230); // in the middle of its motion
            view->setProperty("symbol", QString(to));
            auto* glyph = qobject_cast<QQuickItem*>(view->property("glyph").value<QObject*>());
            ASSERT_NE(glyph, nullptr);
            EXPECT_NE(glyph, old) << from << " -> " << to << ": a new glyph, not the old one changed";
            EXPECT_LT(glyph->scale(), 0.5) << "it pops in from small";
            spinFor(450);
            auto* drawn = drawnSymbol(view.get());
            ASSERT_NE(drawn, nullptr);
            const bool moves = std::string_view(to) != "checkmark";
            if (!moves) {
                EXPECT_DOUBLE_EQ(drawn->rotation(), 0) << from << " -> " << to;
                EXPECT_DOUBLE_EQ(drawn->opacity(), 1) << from << " -> " << to;
            }
            EXPECT_DOUBLE_EQ(glyph->scale(), 1) << from << " -> " << to;
            EXPECT_DOUBLE_EQ(glyph->opacity(), 1) << from << " -> " << to;
            EXPECT_EQ(qobject_cast<QQuickItem*>(view.get())->childItems().size(), 1) << "the old glyph is gone";
            // Told to stand still in the middle of a motion, it is at rest at once.
            view->setProperty("symbol", QString(from));
            spinFor(650);
            view->setProperty("animated", false);
            drawn = drawnSymbol(view.get());
            EXPECT_DOUBLE_EQ(drawn->rotation(), 0) << from;
            EXPECT_DOUBLE_EQ(drawn->opacity(), 1) << from;
        }
}

// With motion reduced a swap cross-fades: the glyphs never scale.
TEST(Symbols, AStateIconCrossFadesWhenMotionIsReduced) {
    QQmlEngine engine;
    mgdesktop::prepareEngine(engine);
    QQmlComponent component(&engine);
    component.setData("import MossyGecko.UI\nStateIconView { animated: true; reduceMotion: true; symbol: \"hammer.fill\" }",
                      QUrl("qrc:/state-icon-fade-test.qml"));
    std::unique_ptr<QObject> view(component.create());
    ASSERT_NE(view, nullptr) << component.errorString().toStdString();
    auto* first = qobject_cast<QQuickItem*>(view->property("glyph").value<QObject*>());
    ASSERT_NE(first, nullptr);
    EXPECT_DOUBLE_EQ(first->opacity(), 1) << "shown at once when it first appears";
    view->setProperty("symbol", QString("checkmark"));
    auto* glyph = qobject_cast<QQuickItem*>(view->property("glyph").value<QObject*>());
    spinFor(100);
    EXPECT_DOUBLE_EQ(glyph->scale(), 1);
    EXPECT_GT(glyph->opacity(), 0);
    EXPECT_LT(glyph->opacity(), 1);
    spinFor(300);
    EXPECT_DOUBLE_EQ(glyph->opacity(), 1);
    EXPECT_DOUBLE_EQ(drawnSymbol(view.get())->rotation(), 0);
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

// One table of state symbols: the chat chrome's marks are the state icons the sidebar draws,
// in their colours; only a stopped subagent has a mark of its own.
TEST(Symbols, TheChatMarksAreTheStateIcons) {
    for (auto icon : mgkit::allStateIcons) {
        const auto raw = QString::fromUtf8(mgkit::rawValue(icon).data(), qsizetype(mgkit::rawValue(icon).size()));
        EXPECT_EQ(mgui::ChatLook::markSymbol(raw), mgui::SymbolCatalog::stateSymbol(raw)) << raw.toStdString();
        EXPECT_TRUE(mgui::hasSymbol(mgui::ChatLook::markSymbol(raw))) << raw.toStdString();
        if (mgkit::rgb(mgkit::color(icon), false)) {
            EXPECT_EQ(mgui::ChatLook::markColor(raw), mgui::SymbolCatalog::stateColor(raw, false, Qt::gray)) << raw.toStdString();
        }
    }
    EXPECT_EQ(mgui::ChatLook::markSymbol("monitoring"), "waveform.path.ecg");
    EXPECT_TRUE(mgui::hasSymbol(mgui::ChatLook::markSymbol("stopped")));
    EXPECT_EQ(mgui::ChatLook::markSymbol("no such mark"), "dot");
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
