// A reply's Markdown table as drawn: the header on top, the body rows (made a few a frame)
// stacked below it in order, each cell under its column's title; a table too long shows its
// first rows and counts the rest.
#include <algorithm>
#include <functional>

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include "view_support.hpp"

namespace mgdesktop::testing {
namespace {

QString tableReply(int rows) {
    QString t = "Results:\\n\\n| name | runs | note |\\n|---|---:|---|\\n";
    for (int r = 0; r < rows; ++r)
        t += QString("| row %1 | %2 | %3 |\\n").arg(r).arg(r * 3).arg(r % 4 == 0 ? "a longer note that wraps in its cell, word after word" : "ok");
    return t;
}

QList<QQuickItem*> named(QQuickItem* item, const QString& name) {
    QList<QQuickItem*> out;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
        if (i->objectName() == name) out << i;
        for (auto* c : i->childItems()) walk(c);
    };
    walk(item);
    return out;
}

struct TableWindow {
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;
    explicit TableWindow(int rows) {
        prepareEngine(engine);
        engine.loadData(QString(R"(
            import QtQuick
            import MossyGecko.UI
            Window { width: 700; height: 900; visible: true
                AssistantMessageView { x: 20; y: 20; width: 600; text: "%1" } })").arg(tableReply(rows)).toUtf8());
        if (!engine.rootObjects().isEmpty()) window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    }
    QQuickItem* root() const { return window->contentItem(); }
};

// A rich text item's text as read.
QString plain(QQuickItem* text) {
    QString out;
    QMetaObject::invokeMethod(text, "getText", Q_RETURN_ARG(QString, out), Q_ARG(int, 0),
                              Q_ARG(int, text->property("length").toInt()));
    return out;
}

double sceneY(QQuickItem* i) { return i->mapToScene({0, 0}).y(); }
double sceneX(QQuickItem* i) { return i->mapToScene({0, 0}).x(); }

TEST(MarkdownTableView, TheBodyRowsStandBelowTheHeaderInOrderWithEachCellUnderItsColumn) {
    TableWindow w(30);
    ASSERT_NE(w.window, nullptr);
    QList<QQuickItem*> rows;
    ASSERT_TRUE(spinUntil([&] { return (rows = named(w.root(), "markdown-table-row")).size() == 30; }))
        << named(w.root(), "markdown-table-row").size();
    auto headers = named(w.root(), "markdown-table-header");
    ASSERT_EQ(headers.size(), 1);
    auto* header = headers.front();
    auto titles = named(header, "markdown-table-cell");
    ASSERT_EQ(titles.size(), 3);
    // Laid out once every row is in.
    ASSERT_TRUE(spinUntil([&] {
        return std::all_of(rows.begin(), rows.end(), [](QQuickItem* r) { return r->height() > 0; });
    }));
    // In the table's order: each row's loader stands in its column in model order.
    auto place = [](QQuickItem* row) { return row->parentItem()->parentItem()->childItems().indexOf(row->parentItem()); };
    std::sort(rows.begin(), rows.end(), [&](QQuickItem* a, QQuickItem* b) { return place(a) < place(b); });
    // The column places rows that came in late at its next polish: wait until every row stands
    // below the one before it and its cells under their titles, then say what is wrong if not.
    const auto settled = [&] {
        double bottom = sceneY(header) + header->height();
        for (auto* row : rows) {
            if (sceneY(row) < bottom - 0.5) return false;
            bottom = sceneY(row) + row->height();
            const auto cells = named(row, "markdown-table-cell");
            for (int c = 0; c < std::min<int>(cells.size(), 3); ++c)
                if (sceneX(cells[c]) != sceneX(titles[c]) || cells[c]->width() != titles[c]->width()) return false;
        }
        return true;
    };
    spinUntil(settled, 5s);
    double below = sceneY(header) + header->height();
    for (int r = 0; r < rows.size(); ++r) {
        auto* row = rows[r];
        EXPECT_GE(sceneY(row), below - 0.5) << "row " << r;
        below = sceneY(row) + row->height();
        auto cells = named(row, "markdown-table-cell");
        ASSERT_EQ(cells.size(), 3);
        EXPECT_EQ(plain(cells[0]), QString("row %1").arg(r));
        for (int c = 0; c < 3; ++c) {
            EXPECT_DOUBLE_EQ(sceneX(cells[c]), sceneX(titles[c])) << "row " << r << " column " << c;
            EXPECT_DOUBLE_EQ(cells[c]->width(), titles[c]->width());
            // Each cell's box reaches the row's end, beside a wrapped neighbour too.
            EXPECT_DOUBLE_EQ(cells[c]->parentItem()->height(), row->height()) << "row " << r << " column " << c;
        }
    }
    // A wrapped note makes its row taller than the one after it.
    EXPECT_GT(rows[0]->height(), rows[1]->height());
    saveShot(w.window, "markdown-table.png");
}

// A row draws all its cells' borders before any of its texts, each border on its cell's box to
// the row's end: a border drawn between two texts kept every cell's text apart from the next one
// in the renderer's batches, and a long table took thousands of batches whose buffers stay.
TEST(MarkdownTableView, ARowDrawsItsBordersUnderItsCellsBeforeAnyOfItsTexts) {
    TableWindow w(8);
    ASSERT_NE(w.window, nullptr);
    QList<QQuickItem*> rows;
    ASSERT_TRUE(spinUntil([&] {
        rows = named(w.root(), "markdown-table-row");
        return rows.size() == 8 && std::all_of(rows.begin(), rows.end(), [](QQuickItem* r) { return r->height() > 0; });
    }));
    // The borders' row and the texts' row each place their cells at their own polish: wait until
    // both have, then say what is wrong if they never agree.
    const auto boxOf = [](QQuickItem* cell) { return cell->parentItem()->mapRectToScene(cell->parentItem()->boundingRect()); };
    spinUntil([&] {
        return std::all_of(rows.begin(), rows.end(), [&](QQuickItem* row) {
            const auto borders = named(row, "markdown-table-cell-border");
            const auto cells = named(row, "markdown-table-cell");
            if (borders.size() != cells.size()) return false;
            for (int c = 0; c < cells.size(); ++c)
                if (borders[c]->mapRectToScene(borders[c]->boundingRect()) != boxOf(cells[c]) ||
                    borders[c]->height() != row->height())
                    return false;
            return true;
        });
    }, 5s);
    for (int r = 0; r < rows.size(); ++r) {
        QStringList painted;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
            if (i->objectName().startsWith("markdown-table-cell")) painted << i->objectName();
            for (auto* c : i->childItems()) walk(c);
        };
        walk(rows[r]);
        const auto borders = named(rows[r], "markdown-table-cell-border");
        const auto cells = named(rows[r], "markdown-table-cell");
        ASSERT_EQ(borders.size(), 3) << "row " << r;
        ASSERT_EQ(cells.size(), 3) << "row " << r;
        EXPECT_EQ(painted.lastIndexOf("markdown-table-cell-border"), borders.size() - 1) << painted.join(' ').toStdString();
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(borders[c]->mapRectToScene(borders[c]->boundingRect()), boxOf(cells[c]))
                << "row " << r << " column " << c;
            EXPECT_DOUBLE_EQ(borders[c]->height(), rows[r]->height()) << "row " << r << " column " << c;
        }
    }
}

TEST(MarkdownTableView, ATableOfThousandsOfRowsShowsItsFirstAndCountsTheRest) {
    TableWindow w(2000);
    ASSERT_NE(w.window, nullptr);
    QObject* more = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (more = findItemNamed(w.root(), "markdown-table-more")) != nullptr; }));
    const auto shown = 2000 - more->property("text").toString().section(' ', 0, 0).remove(',').toInt();
    EXPECT_GT(shown, 10);
    EXPECT_LT(shown, 2000);
    EXPECT_TRUE(more->property("text").toString().endsWith("more rows"));
    ASSERT_TRUE(spinUntil([&] { return named(w.root(), "markdown-table-row").size() == shown; }));
}

} // namespace
} // namespace mgdesktop::testing
