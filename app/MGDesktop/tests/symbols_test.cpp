#include <QColor>

#include <gtest/gtest.h>

#include "MGKit/Samples/SampleData.hpp"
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
