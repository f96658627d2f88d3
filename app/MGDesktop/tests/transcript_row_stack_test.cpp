// The transcript's row stack on rows of known heights: rows stand one under the other from the
// slot's top; a page of rows coming in above moves none of the rows already there (the stack
// moves instead); a row changing height above the viewport moves only the rows above it; rows
// far from the viewport are hidden, except one holding the focus, and none while culling is off;
// a parked row is a bare item of its height until it unparks.
#include <algorithm>
#include <functional>
#include <vector>

#include <QAbstractListModel>
#include <QQmlApplicationEngine>
#include <QSignalSpy>
#include <QTest>
#include <QQuickItem>
#include <QQuickWindow>

#include "MGKit/Transcript/TranscriptRowState.hpp"
#include "view_support.hpp"

namespace mgdesktop::testing {
namespace {

using mgkit::testing::spinUntil;

class TranscriptRowStackTest : public ::testing::Test {
protected:
    void SetUp() override {
        prepareEngine(engine_);
        engine_.loadData(R"(
            import QtQuick
            import MossyGecko.UI
            Window { id: root; width: 400; height: 300; visible: true
                property alias stack: rowStack
                // What a shown row adds to its height (a row whose content is built once shown).
                property real shownExtra: 0
                // What every row adds once the stack is taller than `tallAt` (a row whose height
                // follows what the stack's height sets off), off below 0.
                property real tallAt: -1
                // A row with an estimate `e` (at or above 0) is built over the next frames.
                function add(at, name, h, e) { rowModel.insert(at, { name: name, h: h, e: e === undefined ? -1 : e }); }
                // `n` rows at once, as a page comes in: `prefix`0 to `prefix`(n - 1).
                function addPage(at, prefix, n, h, e) {
                    let page = [];
                    for (let i = 0; i < n; ++i) page.push({ name: prefix + i, h: h, e: e });
                    rowModel.insert(at, page);
                }
                function resize(at, h) { rowModel.setProperty(at, "h", h); }
                function remove(at) { rowModel.remove(at); }
                ListModel { id: rowModel }
                Item { id: slot; width: 300; height: rowStack.implicitHeight
                    TranscriptRowStack { id: rowStack; y: -firstRowY; width: 300
                        viewHeight: 300; cullMargin: 300
                        model: rowModel; estimateRole: "e"
                        delegate: Rectangle { required property string name; required property real h
                            objectName: name; width: 300; property bool inView: false; height: h + (visible ? root.shownExtra : 0) + (root.tallAt >= 0 && rowStack.implicitHeight > root.tallAt ? 10 : 0)
                            property alias hovered: rowHover.hovered
                            HoverHandler { id: rowHover; cursorShape: Qt.PointingHandCursor } } }
                    HoverHandler { id: slotHover } }
                property alias slotHovered: slotHover.hovered })");
        ASSERT_FALSE(engine_.rootObjects().isEmpty());
        window_ = qobject_cast<QQuickWindow*>(engine_.rootObjects().constFirst());
        ASSERT_NE(window_, nullptr);
        stack_ = window_->property("stack").value<QQuickItem*>();
        ASSERT_NE(stack_, nullptr);
    }
    void add(int at, const QString& name, double h) {
        addEstimated(at, name, h, -1);
    }
    void addEstimated(int at, const QString& name, double h, double e) {
        QMetaObject::invokeMethod(window_, "add", Q_ARG(QVariant, at), Q_ARG(QVariant, name), Q_ARG(QVariant, h), Q_ARG(QVariant, e));
    }
    void resize(int at, double h) { QMetaObject::invokeMethod(window_, "resize", Q_ARG(QVariant, at), Q_ARG(QVariant, h)); }
    void remove(int at) { QMetaObject::invokeMethod(window_, "remove", Q_ARG(QVariant, at)); }
    // The rows whose shown state is not what their place says (within a margin of the viewport).
    QStringList misculled() {
        QStringList out;
        const double top = stack_->property("viewTop").toDouble(), margin = stack_->property("cullMargin").toDouble(),
                     height = stack_->property("viewHeight").toDouble();
        for (auto* r : stack_->childItems()) {
            const double y = r->y() - stack_->property("firstRowY").toDouble();
            if (r->isVisible() != (y + r->height() >= top - margin && y <= top + height + margin)) out << r->objectName();
        }
        return out;
    }
    QQuickItem* row(const QString& name) { return qobject_cast<QQuickItem*>(findItemNamed(stack_, name)); }
    // Where a row stands in the slot, whose top is the first row's.
    double slotY(const QString& name) { return row(name)->y() - stack_->property("firstRowY").toDouble(); }
    bool laidOut(double height) {
        return spinUntil([&] { return stack_->implicitHeight() == height; }, std::chrono::seconds(5));
    }

    QQmlApplicationEngine engine_;
    QQuickWindow* window_ = nullptr;
    QQuickItem* stack_ = nullptr;
};

TEST_F(TranscriptRowStackTest, RowsStandOneUnderTheOtherAndOnlyThoseNearTheViewportAreShown) {
    for (int i = 0; i < 50; ++i) add(i, QStringLiteral("r%1").arg(i), 100);
    ASSERT_TRUE(laidOut(5000));
    for (int i = 0; i < 50; ++i) EXPECT_DOUBLE_EQ(slotY(QStringLiteral("r%1").arg(i)), 100.0 * i) << i;
    // The viewport at the top, a viewport's margin below it: rows up to 600 are shown.
    for (int i = 0; i < 50; ++i) EXPECT_EQ(row(QStringLiteral("r%1").arg(i))->isVisible(), i <= 6) << i;

    stack_->setProperty("viewTop", 2000);
    ASSERT_TRUE(spinUntil([&] { return row("r22")->isVisible(); }));
    for (int i = 0; i < 50; ++i) EXPECT_EQ(row(QStringLiteral("r%1").arg(i))->isVisible(), i >= 16 && i <= 26) << i;

    // A row holding the focus stays shown wherever the viewport goes.
    row("r20")->forceActiveFocus();
    ASSERT_TRUE(row("r20")->hasActiveFocus());
    stack_->setProperty("viewTop", 4500);
    ASSERT_TRUE(spinUntil([&] { return row("r45")->isVisible(); }));
    EXPECT_TRUE(row("r20")->isVisible());
    EXPECT_FALSE(row("r21")->isVisible());

    stack_->setProperty("culls", false);
    ASSERT_TRUE(spinUntil([&] { return row("r0")->isVisible(); }));
    for (int i = 0; i < 50; ++i) EXPECT_TRUE(row(QStringLiteral("r%1").arg(i))->isVisible()) << i;
}

TEST_F(TranscriptRowStackTest, RowsComingInOrChangingAboveMoveNoRowBelowThem) {
    for (int i = 0; i < 30; ++i) add(i, QStringLiteral("r%1").arg(i), 100);
    ASSERT_TRUE(laidOut(3000));
    stack_->setProperty("viewTop", 1000); // the reader at r10
    QCoreApplication::processEvents();
    ASSERT_TRUE(spinUntil([&] { return row("r10")->isVisible(); }));
    std::vector<double> before;
    for (int i = 0; i < 30; ++i) before.push_back(row(QStringLiteral("r%1").arg(i))->y());

    // An earlier page: ten rows of 50 above.
    for (int i = 0; i < 10; ++i) add(i, QStringLiteral("e%1").arg(i), 50);
    ASSERT_TRUE(laidOut(3500));
    for (int i = 0; i < 30; ++i) EXPECT_DOUBLE_EQ(row(QStringLiteral("r%1").arg(i))->y(), before[std::size_t(i)]) << i;
    for (int i = 0; i < 10; ++i) EXPECT_DOUBLE_EQ(slotY(QStringLiteral("e%1").arg(i)), 50.0 * i) << i;
    EXPECT_DOUBLE_EQ(slotY("r0"), 500);
    EXPECT_DOUBLE_EQ(slotY("r29"), 500 + 2900);

    // The reader now at r10 (500 + 1000 in the slot); the earlier rows take their heights.
    stack_->setProperty("viewTop", 1500);
    QCoreApplication::processEvents();
    for (int i = 0; i < 10; ++i) resize(i, 80);
    ASSERT_TRUE(laidOut(3800));
    for (int i = 0; i < 30; ++i) EXPECT_DOUBLE_EQ(row(QStringLiteral("r%1").arg(i))->y(), before[std::size_t(i)]) << i;
    EXPECT_DOUBLE_EQ(slotY("r0"), 800);
    EXPECT_DOUBLE_EQ(slotY("e9"), 720);

    // A row below the reader grows: the rows under it move down, those above stay.
    resize(10 + 20, 300); // r20
    ASSERT_TRUE(laidOut(4000));
    EXPECT_DOUBLE_EQ(row("r20")->y(), before[20]);
    EXPECT_DOUBLE_EQ(row("r21")->y(), before[21] + 200);
    EXPECT_DOUBLE_EQ(row("r19")->y(), before[19]);
    EXPECT_DOUBLE_EQ(slotY("r21"), 800 + 2100 + 200);
}

// Rows above the viewport taking other heights (built over their estimates, back from parking,
// growing) or coming in ask the view to follow the first row it shows from its top by as much,
// in the polish that lays them out; so does the row over the viewport's top, which takes its
// height upwards; rows at or below the one followed ask nothing.
TEST_F(TranscriptRowStackTest, RowsChangingAboveTheViewportAskTheViewToFollowItsTopRowByAsMuch) {
    for (int i = 0; i < 30; ++i) add(i, QStringLiteral("r%1").arg(i), 100);
    ASSERT_TRUE(laidOut(3000));
    stack_->setProperty("viewTop", 1030); // r10's top 30 above the viewport's, r11's 70 under it
    stack_->ensurePolished();
    QSignalSpy asked(stack_, SIGNAL(rowsAboveResized(qreal)));
    const auto askedSum = [&] {
        double sum = 0;
        for (const auto& call : asked) sum += call.at(0).toDouble();
        asked.clear();
        return sum;
    };
    const struct {
        const char* what;
        std::function<void()> change;
        double height, dy;
    } cases[] = {
        {"two rows above change", [&] { resize(2, 150); resize(5, 80); }, 3030, 30},
        {"the row over the viewport's top grows", [&] { resize(10, 160); }, 3090, 60},
        {"a row below grows", [&] { resize(12, 200); }, 3190, 0},
        {"a row above shrinks", [&] { resize(0, 40); }, 3130, -60},
        {"a page comes in above", [&] { for (int i = 0; i < 4; ++i) add(i, QStringLiteral("e%1").arg(i), 50); }, 3330, 200},
    };
    for (const auto& c : cases) {
        const double top = stack_->property("viewTop").toDouble(), at = slotY("r11") - top;
        c.change();
        ASSERT_TRUE(laidOut(c.height)) << c.what;
        stack_->ensurePolished();
        const double dy = askedSum();
        EXPECT_DOUBLE_EQ(dy, c.dy) << c.what;
        // The view following by as much finds the row where it was.
        EXPECT_DOUBLE_EQ(slotY("r11") - (top + dy), at) << c.what;
        stack_->setProperty("viewTop", top + dy);
        stack_->ensurePolished();
        EXPECT_DOUBLE_EQ(askedSum(), 0) << c.what << ": the view's move asks nothing more";
    }
}

// A row changing height moves the rows on its fewer side, whichever row the viewport is at: one
// near the top of a long stack moves none of the rows below it, and they all stand as before
// in the slot below it.
TEST_F(TranscriptRowStackTest, ARowResizedNearTheTopOfALongStackMovesNoneOfTheRowsBelowIt) {
    for (int i = 0; i < 100; ++i) add(i, QStringLiteral("r%1").arg(i), 100);
    ASSERT_TRUE(laidOut(10000));
    stack_->setProperty("viewTop", 200); // the reader at r2
    ASSERT_TRUE(spinUntil([&] { return row("r2")->isVisible(); }));
    std::vector<double> before;
    for (int i = 0; i < 100; ++i) before.push_back(row(QStringLiteral("r%1").arg(i))->y());
    resize(8, 300);
    ASSERT_TRUE(laidOut(10200));
    for (int i = 9; i < 100; ++i) EXPECT_DOUBLE_EQ(row(QStringLiteral("r%1").arg(i))->y(), before[std::size_t(i)]) << i;
    for (int i = 0; i < 100; ++i) EXPECT_DOUBLE_EQ(slotY(QStringLiteral("r%1").arg(i)), 100.0 * i + (i > 8 ? 200 : 0)) << i;
    EXPECT_TRUE(misculled().isEmpty()) << misculled().join(u' ').toStdString();
}

// Several rows change height before one layout, on both sides of the row at the viewport's top,
// some to nothing (sharing their place with the next row), some back: the rows stay one under
// the other and the stack's height is theirs.
TEST_F(TranscriptRowStackTest, RowsResizedTogetherOnBothSidesOfTheViewportStayStacked) {
    for (int i = 0; i < 40; ++i) add(i, QStringLiteral("r%1").arg(i), 100);
    ASSERT_TRUE(laidOut(4000));
    stack_->setProperty("viewTop", 2000); // the reader at r20
    ASSERT_TRUE(spinUntil([&] { return row("r20")->isVisible(); }));
    std::vector<double> heights(40, 100);
    const std::vector<std::vector<std::pair<int, double>>> rounds = {
        {{5, 40}, {30, 250}, {12, 0}, {13, 0}, {35, 10}},
        {{20, 180}, {19, 0}, {0, 300}, {39, 0}},
        {{12, 60}, {13, 0}, {19, 90}, {20, 100}, {21, 0}, {22, 0}},
        {{13, 75}, {21, 5}, {5, 100}, {5, 120}, {23, 0}, {24, 0}},
    };
    for (std::size_t round = 0; round < rounds.size(); ++round) {
        for (auto [at, h] : rounds[round]) {
            resize(at, h);
            heights[std::size_t(at)] = h;
        }
        double total = 0;
        for (double h : heights) total += h;
        ASSERT_TRUE(laidOut(total)) << round;
        EXPECT_DOUBLE_EQ(slotY("r0"), 0) << round;
        for (int i = 1; i < 40; ++i)
            EXPECT_DOUBLE_EQ(slotY(QStringLiteral("r%1").arg(i)), slotY(QStringLiteral("r%1").arg(i - 1)) + heights[std::size_t(i - 1)])
                << "round " << round << " row " << i;
        EXPECT_TRUE(misculled().isEmpty()) << round << ": " << misculled().join(u' ').toStdString();
    }
}

// Rows going in anywhere (above the viewport, in it, below it, at either end), with rows
// resized or gone in the same turn: all stand one under the other, in the model's order. (Each
// turn changes the total, which the wait for the layout looks at.)
TEST_F(TranscriptRowStackTest, RowsGoingInAnywhereAmongResizedRowsStayStacked) {
    std::vector<std::pair<QString, double>> rows;
    for (int i = 0; i < 40; ++i) {
        add(i, QStringLiteral("r%1").arg(i), 100);
        rows.emplace_back(QStringLiteral("r%1").arg(i), 100);
    }
    ASSERT_TRUE(laidOut(4000));
    stack_->setProperty("viewTop", 2000);
    ASSERT_TRUE(spinUntil([&] { return row("r20")->isVisible(); }));
    struct Change {
        char what; // 'i'nsert, 'r'esize, 'd'elete
        int at;
        double h;
    };
    const std::vector<std::vector<Change>> rounds = {
        {{'i', 0, 70}, {'i', 0, 30}, {'i', 1, 0}},
        {{'i', 10, 55}, {'r', 5, 20}, {'i', 25, 80}, {'r', 30, 300}},
        {{'i', 43, 45}, {'i', 45, 60}, {'r', 0, 10}},
        {{'r', 22, 0}, {'i', 22, 90}, {'i', 30, 40}},
        {{'i', 3, 65}, {'d', 8, 0}, {'i', 40, 45}},
    };
    int made = 0;
    for (std::size_t round = 0; round < rounds.size(); ++round) {
        for (const auto& c : rounds[round]) {
            if (c.what == 'i') {
                const auto name = QStringLiteral("n%1").arg(made++);
                add(c.at, name, c.h);
                rows.insert(rows.begin() + c.at, {name, c.h});
            } else if (c.what == 'r') {
                resize(c.at, c.h);
                rows[std::size_t(c.at)].second = c.h;
            } else {
                remove(c.at);
                rows.erase(rows.begin() + c.at);
            }
        }
        double total = 0;
        for (const auto& r : rows) total += r.second;
        ASSERT_TRUE(laidOut(total)) << round;
        double y = 0;
        for (const auto& [name, h] : rows) {
            EXPECT_DOUBLE_EQ(slotY(name), y) << "round " << round << " row " << name.toStdString();
            y += h;
        }
        EXPECT_TRUE(misculled().isEmpty()) << round << ": " << misculled().join(u' ').toStdString();
    }
}

// Rows that grow once shown change their heights while the stack lays out and culls: those
// changes are laid out too, so the rows stay one under the other wherever the viewport goes.
TEST_F(TranscriptRowStackTest, RowsGrowingAsTheyAreShownStayStacked) {
    window_->setProperty("shownExtra", 40);
    for (int i = 0; i < 60; ++i) add(i, QStringLiteral("r%1").arg(i), 100);
    ASSERT_TRUE(spinUntil([&] { return row("r0")->isVisible() && stack_->implicitHeight() > 6000; }));
    for (double top : {1500.0, 1700.0, 4000.0, 900.0, 0.0, 5000.0}) {
        stack_->setProperty("viewTop", top);
        const bool stacked = spinUntil([&] {
            double sum = 0;
            for (int i = 0; i < 60; ++i) {
                auto* r = row(QStringLiteral("r%1").arg(i));
                if (slotY(r->objectName()) != sum) return false;
                sum += r->height();
            }
            return stack_->implicitHeight() == sum;
        }, std::chrono::seconds(5));
        EXPECT_TRUE(stacked) << "viewport at " << top;
    }
}

// Rows changing height while the stack is being laid out (its new height sets them off): their
// changes are laid out after, none is lost.
TEST_F(TranscriptRowStackTest, RowsResizedByTheStacksOwnLayoutAreLaidOutToo) {
    for (int i = 0; i < 60; ++i) add(i, QStringLiteral("r%1").arg(i), 100);
    ASSERT_TRUE(laidOut(6000));
    stack_->setProperty("viewTop", 2000);
    window_->setProperty("tallAt", 6500);
    ASSERT_TRUE(spinUntil([&] { return row("r20")->isVisible(); }));
    resize(30, 700);
    ASSERT_TRUE(laidOut(6600 + 600));
    double sum = 0;
    for (int i = 0; i < 60; ++i) {
        EXPECT_DOUBLE_EQ(slotY(QStringLiteral("r%1").arg(i)), sum) << i;
        sum += row(QStringLiteral("r%1").arg(i))->height();
    }
}

// Rows coming in with an estimate away from the viewport are not made in that turn: they stand at
// the estimate, and are made over the next frames with what changed meanwhile; one gone before it
// was made leaves nothing, and one asked for is made at once.
TEST_F(TranscriptRowStackTest, RowsComingInWithAnEstimateStandAtItUntilMadeWithWhatChangedMeanwhile) {
    for (int i = 0; i < 20; ++i) add(i, QStringLiteral("r%1").arg(i), 100);
    ASSERT_TRUE(laidOut(2000));
    stack_->setProperty("viewTop", 1000); // the reader at r10
    stack_->ensurePolished();
    const int made = int(stack_->childItems().size());
    for (int i = 0; i < 5; ++i) addEstimated(i, QStringLiteral("p%1").arg(i), 80, 50);
    stack_->ensurePolished();
    EXPECT_DOUBLE_EQ(stack_->implicitHeight(), 2000 + 5 * 50);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(row(QStringLiteral("p%1").arg(i)), nullptr) << i;
    EXPECT_DOUBLE_EQ(slotY("r0"), 250);
    resize(2, 120);
    remove(4);
    QQuickItem* first = nullptr;
    QMetaObject::invokeMethod(stack_, "itemAt", Q_RETURN_ARG(QQuickItem*, first), Q_ARG(int, 0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->objectName(), "p0");
    ASSERT_TRUE(laidOut(2000 + 80 + 80 + 120 + 80));
    EXPECT_EQ(row("p4"), nullptr);
    const std::vector<std::pair<QString, double>> places = {{"p0", 0}, {"p1", 80}, {"p2", 160}, {"p3", 280}, {"r0", 360}};
    for (const auto& [name, y] : places) EXPECT_DOUBLE_EQ(slotY(name), y) << name.toStdString();
    // The stand-ins are gone with them.
    spinUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(int(stack_->childItems().size()), made + 4);
}

// Rows coming in with an estimate away from the viewport are built nearest the viewport first: a
// page above from its last row, one below from its first, the rows the scroll reaches first.
TEST_F(TranscriptRowStackTest, RowsComingInWithAnEstimateAreBuiltNearestTheViewportFirst) {
    auto* controller = engine_.incubationController();
    ASSERT_NE(controller, nullptr);
    for (int i = 0; i < 30; ++i) add(i, QStringLiteral("r%1").arg(i), 100);
    ASSERT_TRUE(laidOut(3000));
    stack_->setProperty("viewTop", 1000); // the reader at r10
    stack_->ensurePolished();
    struct Page {
        int at;
        const char* name;
        bool above;
    };
    for (const auto& page : {Page{0, "a", true}, Page{38, "b", false}}) {
        SCOPED_TRACE(page.name);
        QMetaObject::invokeMethod(window_, "addPage", Q_ARG(QVariant, page.at), Q_ARG(QVariant, QString::fromLatin1(page.name)),
                                  Q_ARG(QVariant, 8), Q_ARG(QVariant, 80), Q_ARG(QVariant, 50));
        stack_->ensurePolished();
        const auto built = [&] {
            std::vector<int> out;
            for (int i = 0; i < 8; ++i)
                if (row(QStringLiteral("%1%2").arg(page.name).arg(i))) out.push_back(i);
            return out;
        };
        ASSERT_TRUE(built().empty());
        // A step at a time, until the first row is built.
        for (int step = 0; step < 1000 && built().empty(); ++step) controller->incubateFor(0);
        const auto first = built();
        ASSERT_FALSE(first.empty());
        const int nearest = page.above ? 7 : 0;
        EXPECT_NE(std::find(first.begin(), first.end(), nearest), first.end()) << "built first: " << first.front();
        ASSERT_TRUE(spinUntil([&] { return built().size() == 8; }, std::chrono::seconds(5)));
        stack_->ensurePolished();
    }
}

// Rows coming in with an estimate where the viewport meets them are made in the polish that lays
// them out, at their own heights, and told so; the rows the viewport meets after that are made
// too, the row the last frame showed at the viewport's top stays where it stood, and a row away
// from the viewport still stands at its estimate.
TEST_F(TranscriptRowStackTest, RowsTheViewportMeetsAreMadeInTheFrameThatShowsThem) {
    for (int i = 0; i < 20; ++i) add(i, QStringLiteral("r%1").arg(i), 100);
    ASSERT_TRUE(laidOut(2000));
    const double r0 = slotY("r0");
    // The viewport, at the first row, meets what comes in under it (what comes in above it the
    // view follows: the viewport stays on the rows it showed).
    for (int i = 0; i < 6; ++i) addEstimated(1 + i, QStringLiteral("p%1").arg(i), 80, 30);
    for (int i = 0; i < 3; ++i) addEstimated(26 + i, QStringLiteral("s%1").arg(i), 80, 50);
    stack_->ensurePolished();
    for (int i = 0; i < 6; ++i) {
        auto* made = row(QStringLiteral("p%1").arg(i));
        ASSERT_NE(made, nullptr) << i;
        EXPECT_TRUE(made->isVisible()) << i;
        // All six met the viewport at their estimates.
        EXPECT_TRUE(made->property("inView").toBool()) << i;
        EXPECT_DOUBLE_EQ(slotY(QStringLiteral("p%1").arg(i)), 100 + 80.0 * i) << i;
    }
    for (int i = 0; i < 3; ++i) EXPECT_EQ(row(QStringLiteral("s%1").arg(i)), nullptr) << "a row far below is made over the next frames";
    EXPECT_DOUBLE_EQ(slotY("r0"), r0);
    EXPECT_FALSE(row("r5")->property("inView").toBool());
    // A jump onto rows still at their estimates makes them before the frame is drawn.
    for (int i = 0; i < 10; ++i) addEstimated(16, QStringLiteral("q%1").arg(i), 120, 10);
    stack_->ensurePolished();
    stack_->setProperty("viewTop", slotY("r9") + 100 + 20);
    stack_->ensurePolished();
    const double top = stack_->property("firstRowY").toDouble() + stack_->property("viewTop").toDouble();
    int met = 0;
    for (auto* r : stack_->childItems()) {
        if (r->y() + r->height() <= top || r->y() >= top + 300 || r->height() <= 0) continue;
        ++met;
        EXPECT_FALSE(r->objectName().isEmpty()) << "a row the viewport meets is a stand-in at " << r->y() - top;
    }
    EXPECT_GE(met, 3);
}

// The view keeps its rows where they stand as an earlier page comes in above (it follows the
// row at its top) and tells its new place only after the page is laid out: until then the rows
// the viewport meets are those it showed, and none of
// the page's rows is made in that polish, at its old place from the first row (the frame never
// shows them there). The view then moves by the page, and still none is made for the viewport;
// the rows just above it are made after the frame, before the scroll reaches them.
TEST_F(TranscriptRowStackTest, AnEarlierPageAboveTheViewIsNotMadeWhereTheViewWas) {
    for (int i = 0; i < 20; ++i) add(i, QStringLiteral("r%1").arg(i), 100);
    ASSERT_TRUE(laidOut(2000));
    const double r0 = row("r0")->y();
    QMetaObject::invokeMethod(window_, "addPage", Q_ARG(QVariant, 0), Q_ARG(QVariant, QStringLiteral("p")), Q_ARG(QVariant, 8),
                              Q_ARG(QVariant, 80), Q_ARG(QVariant, 50));
    stack_->ensurePolished();
    for (int i = 0; i < 8; ++i) EXPECT_EQ(row(QStringLiteral("p%1").arg(i)), nullptr) << i;
    EXPECT_DOUBLE_EQ(row("r0")->y(), r0);
    EXPECT_TRUE(row("r0")->isVisible());
    // The view held: r0 where it stood, the page's 8 estimates of 50 above it.
    stack_->setProperty("viewTop", 400);
    stack_->ensurePolished();
    for (int i = 0; i < 8; ++i) EXPECT_EQ(row(QStringLiteral("p%1").arg(i)), nullptr) << i;
    EXPECT_DOUBLE_EQ(slotY("r0"), 400);
    stack_->setProperty("viewTop", 399);
    EXPECT_TRUE(spinUntil([&] { return row("p7") != nullptr && row("p2") != nullptr; }, std::chrono::seconds(5)));
}

// Each step moves the viewport or changes the rows; after it, exactly the rows near the viewport
// are shown, whatever was shown before (a far jump leaves none of the old rows shown).
TEST_F(TranscriptRowStackTest, AfterEveryMoveExactlyTheRowsNearTheViewportAreShown) {
    for (int i = 0; i < 60; ++i) add(i, QStringLiteral("r%1").arg(i), 100);
    ASSERT_TRUE(laidOut(6000));
    struct Step {
        const char* what;
        std::function<void()> act;
    };
    const std::vector<Step> steps = {
        {"a small step down", [&] { stack_->setProperty("viewTop", 260); }},
        {"a jump far down", [&] { stack_->setProperty("viewTop", 4000); }},
        {"a step back up", [&] { stack_->setProperty("viewTop", 3740); }},
        {"a jump to the top", [&] { stack_->setProperty("viewTop", 0); }},
        {"the viewport taller", [&] { stack_->setProperty("viewTop", 2000); stack_->setProperty("viewHeight", 900); }},
        {"the viewport as before", [&] { stack_->setProperty("viewHeight", 300); }},
        {"a shown row gone", [&] { remove(20); }},
        {"rows coming in above", [&] { for (int i = 0; i < 5; ++i) add(0, QStringLiteral("e%1").arg(i), 100); }},
        {"a shown row shrinking to nothing", [&] { resize(25, 0); }},
        {"a row above growing into the viewport", [&] { resize(14, 900); }},
        {"a row far below growing", [&] { resize(50, 2000); }},
        {"culling off", [&] { stack_->setProperty("culls", false); }},
        {"culling on again far down", [&] { stack_->setProperty("culls", true); stack_->setProperty("viewTop", 6500); }},
    };
    for (const auto& step : steps) {
        step.act();
        const bool all = stack_->property("culls").toBool();
        const bool settled = spinUntil([&] {
            if (!all) {
                for (auto* r : stack_->childItems())
                    if (!r->objectName().isEmpty() && !r->isVisible()) return false;
                return true;
            }
            return misculled().isEmpty();
        }, std::chrono::seconds(5));
        EXPECT_TRUE(settled) << step.what << ": " << misculled().join(u' ').toStdString();
    }
}


// Rows stop Qt's hover and cursor bookkeeping at themselves; what they hold is still hovered,
// and so is what holds the stack, as rows with hover handlers come and go.
TEST_F(TranscriptRowStackTest, HoverReachesARowsContentAndTheStacksHolderAsRowsComeAndGo) {
    for (int i = 0; i < 10; ++i) add(i, QStringLiteral("r%1").arg(i), 100);
    ASSERT_TRUE(laidOut(1000));
    QTest::mouseMove(window_, QPoint(150, 150));
    ASSERT_TRUE(spinUntil([&] { return row("r1")->property("hovered").toBool(); }));
    EXPECT_TRUE(window_->property("slotHovered").toBool());
    EXPECT_FALSE(row("r0")->property("hovered").toBool());
    EXPECT_EQ(window_->cursor().shape(), Qt::PointingHandCursor);

    remove(1);
    ASSERT_TRUE(laidOut(900));
    QTest::mouseMove(window_, row("r2")->mapToScene(QPointF(150, 70)).toPoint());
    ASSERT_TRUE(spinUntil([&] { return row("r2")->property("hovered").toBool(); }));
    EXPECT_TRUE(window_->property("slotHovered").toBool());
    EXPECT_EQ(window_->cursor().shape(), Qt::PointingHandCursor);
}

// Rows with a parking state: a parked row is a bare item of its parked height, and comes back
// built, at that height, when it unparks; what changed while it was parked is in it.
class ParkedRows : public QAbstractListModel {
public:
    explicit ParkedRows(int n) {
        for (int i = 0; i < n; ++i) rows_.push_back({QStringLiteral("r%1").arg(i), 100, new mgkit::TranscriptRowState(this)});
    }
    int rowCount(const QModelIndex& = {}) const override { return int(rows_.size()); }
    QVariant data(const QModelIndex& index, int role) const override {
        const auto& r = rows_[std::size_t(index.row())];
        switch (role) {
        case Qt::UserRole: return r.name;
        case Qt::UserRole + 1: return r.h;
        case Qt::UserRole + 2: return QVariant::fromValue(static_cast<QObject*>(r.state));
        default: return 100.0; // the estimate: every row but the first is built over the next frames
        }
    }
    QHash<int, QByteArray> roleNames() const override {
        return {{Qt::UserRole, "name"}, {Qt::UserRole + 1, "h"}, {Qt::UserRole + 2, "rowState"}, {Qt::UserRole + 3, "e"}};
    }
    void setHeight(int row, double h) {
        rows_[std::size_t(row)].h = h;
        emit dataChanged(index(row), index(row), {Qt::UserRole + 1});
    }
    mgkit::TranscriptRowState* state(int row) { return rows_[std::size_t(row)].state; }
    void changeAll() { emit dataChanged(index(0), index(rowCount() - 1), {}); }
    // An earlier page of `n` rows above the first.
    void addPage(int n) {
        beginInsertRows({}, 0, n - 1);
        for (int i = n; i-- > 0;) rows_.insert(rows_.begin(), {QStringLiteral("p%1").arg(i), 100, new mgkit::TranscriptRowState(this)});
        endInsertRows();
    }

private:
    struct Row {
        QString name;
        double h;
        mgkit::TranscriptRowState* state;
    };
    std::vector<Row> rows_;
};

// Twelve rows of 100 with parking states, the viewport on rows 7 to 9.
class TranscriptRowStackParking : public ::testing::Test {
protected:
    void SetUp() override {
        prepareEngine(engine_);
        engine_.setInitialProperties({{"rows", QVariant::fromValue(static_cast<QObject*>(&rows))}});
        engine_.loadData(QByteArray(R"(
            import QtQuick
            import MossyGecko.UI
            Window { width: 400; height: 300; visible: true
                required property var rows
                property alias stack: rowStack
                TranscriptRowStack { id: rowStack; y: -firstRowY; width: 300
                    viewTop: 700; viewHeight: 300; cullMargin: 300
                    model: rows; estimateRole: "e"; stateRole: "rowState"
                    delegate: Rectangle { required property string name; required property real h
                        required property TranscriptRowState rowState
                        required property real e
                        property real keptHeight: -1
                        objectName: name; width: 300; )") + rowBody() + " } } }");
        ASSERT_FALSE(engine_.rootObjects().isEmpty());
        window = qobject_cast<QQuickWindow*>(engine_.rootObjects().constFirst());
        ASSERT_NE(window, nullptr);
        stack = window->property("stack").value<QQuickItem*>();
        ASSERT_TRUE(spinUntil([&] { return stack->implicitHeight() == 1200; }, std::chrono::seconds(5)));
    }
    QQuickItem* row(const QString& name) const { return qobject_cast<QQuickItem*>(findItemNamed(stack, name)); }
    // The stack's item of row `i`: its built row, or the bare item it stands as.
    QQuickItem* itemAt(int i) const {
        QQuickItem* item = nullptr;
        QMetaObject::invokeMethod(stack, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
        return item;
    }
    // The rest of a row: its height.
    virtual QByteArray rowBody() const { return "height: h"; }
    // The rows that come and go as the window polishes after `move`, until `settled` and a
    // moment after. Past 500 the viewport goes to `away`, which ends a loop of rows made and
    // parked again, so that such a loop fails the test instead of hanging it.
    int rowsComingAndGoing(const std::function<void()>& move, double away, const std::function<bool()>& settled) {
        int changes = 0;
        QObject counting;
        QObject::connect(stack, &QQuickItem::childrenChanged, &counting, [&] {
            if (++changes == 500) stack->setProperty("viewTop", away);
        });
        move();
        spinUntil([&] { return changes >= 500 || settled(); }, std::chrono::seconds(5));
        mgkit::testing::spinFor(std::chrono::milliseconds(300));
        return changes;
    }

    QQmlApplicationEngine engine_;
    ParkedRows rows{12};
    QQuickWindow* window = nullptr;
    QQuickItem* stack = nullptr;
};

TEST_F(TranscriptRowStackParking, AParkedRowIsABareItemOfItsHeightAndIsBuiltAgainAtItWhenItUnparks) {
    // Rows 2 to 5 parked, two of them at other heights than they were built at.
    for (int i = 2; i <= 5; ++i) rows.state(i)->set(true, i == 3 ? 150 : 100, -1, 0);
    ASSERT_TRUE(spinUntil([&] { return !row("r2") && !row("r5"); }, std::chrono::seconds(5)));
    ASSERT_TRUE(spinUntil([&] { return stack->implicitHeight() == 1250; }, std::chrono::seconds(5)));
    EXPECT_NE(row("r1"), nullptr);
    EXPECT_NE(row("r6"), nullptr);
    auto* bare = itemAt(3);
    ASSERT_NE(bare, nullptr);
    EXPECT_DOUBLE_EQ(bare->height(), 150);
    EXPECT_TRUE(bare->objectName().isEmpty()) << "nothing of the row is built";
    EXPECT_DOUBLE_EQ(itemAt(4)->y() - itemAt(3)->y(), 150);

    // A change while parked, then the row unparks, held at its parked height: built again with
    // the change, its kept height the stand-in's.
    rows.setHeight(3, 120);
    rows.state(3)->set(false, 150, 150, 0);
    ASSERT_TRUE(spinUntil([&] { return row("r3") != nullptr; }, std::chrono::seconds(5)));
    EXPECT_DOUBLE_EQ(row("r3")->property("keptHeight").toDouble(), 150);
    EXPECT_DOUBLE_EQ(row("r3")->property("h").toDouble(), 120);
    EXPECT_DOUBLE_EQ(row("r3")->property("e").toDouble(), -1) << "no estimate of its kind";
    rows.changeAll();
    EXPECT_DOUBLE_EQ(row("r3")->property("e").toDouble(), -1) << "nor when its row changes";
    EXPECT_EQ(itemAt(3), row("r3"));
    EXPECT_EQ(row("r2"), nullptr) << "the others stay parked";
    ASSERT_TRUE(spinUntil([&] { return stack->implicitHeight() == 1220; }, std::chrono::seconds(5)));
    EXPECT_DOUBLE_EQ(itemAt(4)->y() - itemAt(3)->y(), 120);

    // Parked and unparked again before the sweep: nothing changes hands.
    auto* r6 = row("r6");
    rows.state(6)->set(true, 100, -1, 0);
    rows.state(6)->set(false, 100, -1, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(row("r6"), r6);

    // The viewport reaches a row still parked (the view's parking hears of a scroll after its
    // frame): built in the polish of the frame that shows it, at its parked height, and parked
    // again once the viewport leaves it while its state still says parked (after that frame).
    stack->setProperty("viewTop", 100);
    stack->ensurePolished();
    ASSERT_NE(row("r2"), nullptr) << "a parked row in view is built before its frame";
    EXPECT_DOUBLE_EQ(row("r2")->height(), 100);
    EXPECT_DOUBLE_EQ(row("r2")->property("keptHeight").toDouble(), 100);
    EXPECT_EQ(itemAt(4)->objectName(), QString()) << "a parked row out of view stays parked";
    stack->setProperty("viewTop", 700);
    ASSERT_TRUE(spinUntil([&] { return itemAt(2) && itemAt(2)->objectName().isEmpty(); }, std::chrono::seconds(5)))
        << "parked again out of view";
    EXPECT_DOUBLE_EQ(itemAt(2)->height(), 100);
}

// A row its state parked is built while the viewport meets it; an earlier page then comes in
// above, and the frame shows the rows it showed (the view follows only after the page is laid
// out). The row is in that viewport and stays built: judged by the viewport it is made for
// it, and parked as outside the one the page's layout has moved, it was made and parked again
// in every pass of one polish, without end.
TEST_F(TranscriptRowStackParking, ARowBuiltInViewWhileItsStateIsParkedIsNotMadeAgainAndAgainAsAPageComesInAbove) {
    rows.state(8)->set(true, 100, -1, 0);
    mgkit::testing::spinFor(std::chrono::milliseconds(100));
    ASSERT_NE(row("r8"), nullptr) << "a row in view is built whatever its state says";
    // Polished by the window, which polishes again what a polish asks for. Moving the viewport
    // ends the page's hold and with it such a loop.
    const int changes = rowsComingAndGoing([&] { rows.addPage(6); }, 701, [&] { return stack->implicitHeight() == 1800; });
    EXPECT_LT(changes, 100) << "the row was made and parked again without end as the page came in";
}

// Rows whose content, made once the stack tells them they are in view, lays itself out at its
// own polish, after the stack's, as a row's Column does: until then the row has no height.
class TranscriptRowStackParkingLaidOutLater : public TranscriptRowStackParking {
protected:
    QByteArray rowBody() const override {
        return "property bool inView: false; height: inView ? content.height : h\n"
               "Column { id: content; Rectangle { width: 300; height: h; visible: inView } }";
    }
};

// The viewport jumps onto rows parked far from it (the view's parking hears of the scroll after
// its frame). Made for the frame, each stands without its height until its content is laid out:
// judged by then, they were out of the viewport and parked, back at their height in it, made
// again, without end; the window never drew again.
TEST_F(TranscriptRowStackParkingLaidOutLater, RowsMadeFromParkingForTheViewportStayForTheFrameWhileTheirContentIsLaidOut) {
    stack->setProperty("viewTop", 0);
    for (int i = 8; i < 12; ++i) rows.state(i)->set(true, 100, -1, 0);
    ASSERT_TRUE(spinUntil([&] { return !row("r8") && !row("r11"); }, std::chrono::seconds(5)));
    const auto inView = {"r9", "r10", "r11"};
    const int changes = rowsComingAndGoing([&] { stack->setProperty("viewTop", 900); }, 0, [&] {
        return std::all_of(inView.begin(), inView.end(), [&](const char* name) { return row(name) && row(name)->height() == 100; });
    });
    EXPECT_LT(changes, 100) << "the rows were made and parked again without end";
    for (const char* name : inView) {
        ASSERT_NE(row(name), nullptr) << name << " in view is built";
        EXPECT_DOUBLE_EQ(row(name)->height(), 100) << name;
    }
    EXPECT_DOUBLE_EQ(stack->implicitHeight(), 1200);
}

// The viewport jumps onto parked rows and the stack polishes before the window polishes the
// rows' content. Each row the viewport meets is made at its own height in that polish: left to
// its Column's own polish, it stood at no height there, and the rows under it moved up into the
// viewport, to be made as well and then pushed out again as the heights came in. The same
// after a jump far from the last viewport, onto rows the cull hid (a positioner hears of a child
// shown only once its row is shown).
TEST_F(TranscriptRowStackParkingLaidOutLater, RowsMadeForTheViewportHaveTheirHeightsInThePolishThatMakesThem) {
    struct Jump {
        int parkedFrom;
        double to;
        std::vector<const char*> inView, beyond;
    };
    for (const auto& jump : {Jump{4, 500, {"r5", "r6", "r7"}, {"r4", "r8", "r9"}}, Jump{6, 800, {"r8", "r9", "r10"}, {"r7", "r11"}}}) {
        SCOPED_TRACE(jump.to);
        stack->setProperty("viewTop", 0);
        for (int i = 0; i < 12; ++i) rows.state(i)->set(i >= jump.parkedFrom, 100, -1, 0);
        ASSERT_TRUE(spinUntil([&] { return !row(QStringLiteral("r%1").arg(jump.parkedFrom)) && !row("r11"); }, std::chrono::seconds(5)));
        // The cull has hidden what stands past its margin (600 px) from the viewport at the top.
        ASSERT_TRUE(spinUntil([&] {
            for (int i = 7; i < 12; ++i)
                if (itemAt(i)->isVisible()) return false;
            return true;
        }, std::chrono::seconds(5)));
        stack->setProperty("viewTop", jump.to);
        stack->ensurePolished();
        for (const char* name : jump.inView) {
            ASSERT_NE(row(name), nullptr) << name << " in view is built";
            EXPECT_DOUBLE_EQ(row(name)->height(), 100) << name;
        }
        for (const char* name : jump.beyond) EXPECT_EQ(row(name), nullptr) << name << " out of view stays parked";
        EXPECT_DOUBLE_EQ(stack->implicitHeight(), 1200);
    }
}

// The same for the rows of an earlier page, still being built from their estimates when the
// viewport reaches them, two of them hidden by the cull: each is made at its own height in the
// polish that shows it (a positioner hears of a child shown only once its row is shown), and
// the page's rows beyond the viewport are not made there.
TEST_F(TranscriptRowStackParkingLaidOutLater, RowsOfAnEarlierPageMadeForTheViewportHaveTheirHeightsInThePolishThatMakesThem) {
    rows.addPage(6);
    stack->ensurePolished();
    for (const char* name : {"p0", "p5"}) ASSERT_EQ(row(name), nullptr) << name << " is still being built";
    stack->setProperty("viewTop", 100);
    stack->ensurePolished();
    for (const char* name : {"p1", "p2", "p3"}) {
        ASSERT_NE(row(name), nullptr) << name << " in view is built";
        EXPECT_DOUBLE_EQ(row(name)->height(), 100) << name;
    }
    for (const char* name : {"p4", "p5"}) EXPECT_EQ(row(name), nullptr) << name << " out of view is not made in this polish";
    EXPECT_DOUBLE_EQ(stack->implicitHeight(), 1800);
}

} // namespace
} // namespace mgdesktop::testing
