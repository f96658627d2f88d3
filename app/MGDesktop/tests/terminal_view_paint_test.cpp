// The terminal view paints only the rows its emulator damaged: a picture kept across frames and
// repainted there alone matches a picture painted whole, whatever the output did.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include <QImage>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTest>

#include "MGKit/Terminal/TerminalTheme.hpp"
#include "MGUI/Controls/TerminalView.hpp"
#include "terminal_view_support.hpp"
#include "client_support.hpp"

namespace mgdesktop::testing {
namespace {

struct Step {
    const char* name;
    QByteArray output;
};

TEST(TerminalViewPaint, RepaintingTheDamagedRowsMatchesAWholePaint) {
    LoneTerminalView lone(10, 40);
    auto* view = lone.view;
    ASSERT_TRUE(view && view->bridge()) << lone.error.toStdString();
    // The damage is read here, not by the view.
    QObject::disconnect(view->bridge(), nullptr, view, nullptr);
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
        view->bridge()->feed(mgkit::TerminalFrame{mgkit::TerminalFrame::Op::Output, 1, step.output});
        ASSERT_TRUE(mgkit::testing::spinUntil([&] { return view->bridge()->settled(); })) << step.name;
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

namespace mgdesktop::testing {
namespace {

using namespace std::chrono_literals;

// Made shorter, taller, back and to sizes between whole rows, in a window: every pixel of the
// view is painted each time, the rows and the strip under the last one in the theme's
// background (the screen holds nothing; only the cursor's cell is left out).
TEST(TerminalViewPaint, EveryRowIsPaintedAfterAnyResize) {
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport MossyGecko.UI\n"
                      "Window { width: 480; height: 300; visible: true; color: \"red\"\n"
                      "    TerminalView { anchors.fill: parent; terminalId: 1 } }",
                      QUrl());
    std::unique_ptr<QObject> root(component.create());
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    ASSERT_TRUE(window) << component.errorString().toStdString();
    auto* view = window->findChild<mgui::TerminalView*>();
    ASSERT_TRUE(view && view->bridge());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const QColor background = QColor::fromRgb(QRgb(0xff000000u | mgkit::TerminalTheme::background));
    struct Size {
        const char* what;
        int width, height;
    };
    const std::vector<Size> sizes = {
        {"shorter", 480, 260}, {"taller", 480, 340}, {"back", 480, 300},   {"between rows", 480, 251},
        {"a row less", 480, 284}, {"back again", 480, 300}, {"narrower", 400, 300}, {"both", 520, 333},
    };
    for (const auto& size : sizes) {
        window->resize(size.width, size.height);
        ASSERT_TRUE(mgkit::testing::spinUntil([&] { return view->width() == size.width && view->height() == size.height; }, 5s))
            << size.what;
        const QImage image = window->grabWindow();
        ASSERT_EQ(image.size(), QSize(size.width, size.height) * image.devicePixelRatio()) << size.what;
        const QSizeF cell = view->cellSize() * image.devicePixelRatio();
        int wrong = 0, firstRow = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                if (x < cell.width() + 1 && y < cell.height() + 1) continue; // the cursor
                if (QColor(image.pixel(x, y)).rgb() == background.rgb()) continue;
                if (wrong++ == 0) firstRow = y;
            }
        EXPECT_EQ(wrong, 0) << size.what << ": " << wrong << " pixels off the background, the first at y " << firstRow << " of "
                            << image.height() << " (rows of " << cell.height() << ")";
    }
}

} // namespace
} // namespace mgdesktop::testing
