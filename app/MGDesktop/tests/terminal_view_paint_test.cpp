// The terminal view paints only the rows its emulator damaged: a picture kept across frames and
// repainted there alone matches a picture painted whole, whatever the output did.
#include <gtest/gtest.h>

#include <memory>

#include <QImage>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>

#include "MGUI/Controls/TerminalView.hpp"

namespace mgdesktop::testing {
namespace {

struct Step {
    const char* name;
    QByteArray output;
};

TEST(TerminalViewPaint, RepaintingTheDamagedRowsMatchesAWholePaint) {
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine);
    component.setData("import MossyGecko.UI\nTerminalView { width: 480; height: 240; terminalId: 1 }", QUrl());
    std::unique_ptr<QObject> root(component.create());
    auto* view = qobject_cast<mgui::TerminalView*>(root.get());
    ASSERT_TRUE(view && view->bridge()) << component.errorString().toStdString();
    view->bridge()->resize(10, 40);
    auto& screen = view->bridge()->screen();
    const QSize size(qRound(view->width()), qRound(view->height()));
    auto whole = [&] {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&image);
        view->paint(&p);
        return image;
    };
    QImage kept = whole();
    (void)screen.takeDamage();

    QByteArray lines;
    for (int i = 0; i < 30; ++i) lines += "\x1b[3" + QByteArray::number(i % 8) + "mline " + QByteArray::number(i) + "\r\n";
    const std::vector<Step> steps = {
        {"text on one row", "\x1b[3;1Hhello"},
        {"colours and bold", "\x1b[5;4H\x1b[41;1mred\x1b[0m plain"},
        {"the cursor moves alone", "\x1b[8;20H"},
        {"a row erased", "\x1b[3;1H\x1b[2K"},
        {"lines scroll the screen", lines},
        {"a wide character", "\x1b[2;2H\xe5\xad\x97x"},
        {"the screen cleared", "\x1b[2J\x1b[H$ "},
    };
    for (const auto& step : steps) {
        screen.feed(step.output);
        if (auto rows = screen.takeDamage()) {
            const qreal ch = view->cellSize().height();
            QPainter p(&kept);
            p.setClipRect(QRectF(0, rows->first * ch, size.width(), (rows->second - rows->first + 1) * ch).toAlignedRect());
            view->paint(&p);
        }
        EXPECT_EQ(kept, whole()) << step.name;
    }
}

} // namespace
} // namespace mgdesktop::testing
