// The transcript window over journals a host holds without a connection: a chat without a
// journal shows "chat-loading"; a group of two calls reads "Used 2 tools" with their summed
// time; a terminal ask offers Open terminal, Done and Cancel, and an answer that cannot be sent
// is shown, not dropped; a resolved ask reads how it ended; the first transcript of a run warms
// the tool rows up behind its rows, once; a click on a sub-agent's row opens it in the tray; a
// short prompt's bubble is as tall as its lines, also when its journal came after the window.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>

#include "MGDesktop/App/WindowViews.hpp"
#include "MGKit/Records/SafeTitle.hpp"
#include "MGKit/Samples/HostileSample.hpp"
#include "MGKit/Transcript/ChatTranscriptModel.hpp"
#include "MGKit/Transcript/DurationText.hpp"
#include "MGKit/Transcript/PromptCards.hpp"
#include "MGKit/Transcript/ToolRowWarmUp.hpp"
#include "MGKit/Transcript/TranscriptRowState.hpp"
#include "MGUI/Transcript/TranscriptRowStack.hpp"
#include "MGUI/Symbols/SymbolMap.hpp"
#include "app_fixture.hpp"
#include "client_support.hpp"
#include "transcript_support.hpp"
#include "view_support.hpp"

namespace mgdesktop::testing {
namespace {

using namespace std::chrono_literals;
using mgkit::testing::item;
using mgkit::testing::prompt;
using mgkit::testing::update;

class TranscriptCardsTest : public AppFixture {
protected:
    QObject* open(const std::string& chatId) {
        engine_ = std::make_unique<QQmlApplicationEngine>();
        prepareEngine(*engine_);
        engine_->setInitialProperties({{"appModel", QVariant::fromValue(app_.get())}, {"chatId", QString::fromStdString(chatId)}});
        engine_->load(transcriptWindowUrl());
        return engine_->rootObjects().isEmpty() ? nullptr : engine_->rootObjects().constFirst();
    }
    QObject* find(const QString& name) const {
        auto* window = qobject_cast<QQuickWindow*>(engine_->rootObjects().constFirst());
        return findItemNamed(window->contentItem(), name);
    }
    QObject* awaitItem(const QString& name) {
        QObject* found = nullptr;
        mgkit::testing::spinUntil([&] { return (found = find(name)) != nullptr; }, 10s);
        return found;
    }
    // A journal for chat S, stamped as the fixtures stamp it.
    void journal(std::vector<mgkit::JournalItem> items) {
        for (auto& i : items) i.sessionId = "S";
        snapshot_.journals["S"] = std::move(items);
        apply();
    }
    // The long chat open and settled: its window, view, model and the list that scrolls.
    struct Shown {
        QQuickWindow* window = nullptr;
        QQuickItem* view = nullptr;
        mgkit::ChatTranscriptModel* model = nullptr;
        QQuickItem* flick = nullptr;
        mgui::TranscriptRowStack* stack = nullptr;
    };
    void openLongChat(Shown& out);
    // The long chat shown, the view at rest at `contentY`.
    void openLongChatAt(Shown& out, double contentY);
    std::unique_ptr<QQmlApplicationEngine> engine_;
};

// A question card's row parked and built again shows the text and switch its model holds, the
// values Submit sends.
TEST(QuestionCardRow, ARebuiltCardShowsTheValuesItsModelHolds) {
    mgkit::QuestionEntry question{"q", "Why?", {}, std::nullopt};
    question.fields.push_back({"why", std::string("Why"), std::nullopt, mgkit::QuestionField::Text{}});
    question.fields.push_back({"sure", std::string("Sure"), std::nullopt, mgkit::QuestionField::Toggle{}});
    mgkit::QuestionCardModel values(question);
    QQmlApplicationEngine engine;
    prepareEngine(engine);
    engine.setInitialProperties({{"cardValues", QVariant::fromValue(static_cast<QObject*>(&values))}});
    engine.loadData(R"(
        import QtQuick
        import MossyGecko.UI
        Window { id: win; width: 500; height: 400; visible: true
            required property QtObject cardValues
            property bool shown: true
            Loader { width: 460; active: shown
                sourceComponent: QuestionCard {
                    width: 460
                    promptId: "q"
                    transcript: ({ questionCard: (id) => win.cardValues })
                    details: ({ message: "Why?", submitText: "Submit", skipText: "Skip", fields: [
                        { id: "why", kind: "text", title: "Why", showsHeading: false, detail: "", placeholder: "Why",
                          textIdentifier: "question-text-why", options: [] },
                        { id: "sure", kind: "toggle", title: "Sure", showsHeading: false, detail: "", placeholder: "",
                          textIdentifier: "question-text-sure", options: [] }] }) } } })");
    ASSERT_FALSE(engine.rootObjects().isEmpty());
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    auto field = [&](const char* name) { return qobject_cast<QQuickItem*>(findItemNamed(window->contentItem(), name)); };
    ASSERT_NE(field("question-text-why"), nullptr);
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // Filled in as a person does: typed into the field, the switch clicked.
    clickAt(field("question-text-why"));
    ASSERT_TRUE(spinUntil([&] { return field("question-text-why")->hasActiveFocus(); }));
    for (char c : std::string("because")) QTest::keyClick(window, c);
    QTest::mouseClick(window, Qt::LeftButton, {},
                      field("question-switch-sure")->mapToScene(QPointF(12, field("question-switch-sure")->height() / 2)).toPoint());
    ASSERT_EQ(values.text("why"), "because");
    ASSERT_TRUE(values.isOn("sure"));

    window->setProperty("shown", false);
    window->setProperty("shown", true);
    ASSERT_NE(field("question-text-why"), nullptr);
    EXPECT_EQ(field("question-text-why")->property("text").toString(), "because");
    EXPECT_TRUE(field("question-switch-sure")->property("checked").toBool());
}

// An agent's question of 100,000 characters with markup: its headline shows the tags as
// characters, a few lines of it at most, cut before it is laid out; the card stays a card's size.
TEST(QuestionCardRow, AScreensLongMessageShowsAFewLinesOfItsText) {
    const auto message = mgkit::HostileSample::text("Why?", 9, true);
    QQmlApplicationEngine engine;
    prepareEngine(engine);
    engine.setInitialProperties({{"message", message}});
    engine.loadData(R"(
        import QtQuick
        import MossyGecko.UI
        Window { width: 500; height: 400; visible: true
            required property string message
            QuestionCard {
                width: 460
                promptId: "q"
                details: ({ message: message, submitText: "Submit", skipText: "Skip", fields: [],
                            resolution: "Skipped" }) } })");
    ASSERT_FALSE(engine.rootObjects().isEmpty());
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    auto* card = qobject_cast<QQuickItem*>(findItemNamed(window->contentItem(), "question-card"));
    ASSERT_NE(card, nullptr);
    QQuickItem* headline = nullptr;
    std::function<void(QQuickItem*)> look = [&](QQuickItem* item) {
        if (item->property("text").toString().startsWith("<img")) headline = item;
        for (auto* child : item->childItems()) look(child);
    };
    look(card);
    ASSERT_NE(headline, nullptr);
    EXPECT_EQ(headline->property("textFormat").toInt(), 0); // Text.PlainText
    EXPECT_TRUE(headline->property("text").toString().contains("<b>Why?</b>"));
    EXPECT_LT(headline->property("text").toString().size(), 5000);
    EXPECT_LE(headline->property("lineCount").toInt(), mgkit::safeHeadlineLines);
    EXPECT_TRUE(headline->property("truncated").toBool());
    EXPECT_LT(card->height(), 400);
}

// Open question cards in two panes, two of them in the second: Ctrl+Return outside a composer
// submits the card holding the focus, else the nearest card to the focus (the lowest of its
// pane), and without focus the window's lowest card; never two, never none.
TEST(QuestionCardRow, CtrlReturnSubmitsTheFocusedCardElseTheOneNearestTheFocus) {
    QQmlApplicationEngine engine;
    prepareEngine(engine);
    engine.loadData(R"(
        import QtQuick
        import QtQuick.Controls
        import MossyGecko.UI
        Window { id: win; width: 1000; height: 700; visible: true
            property var submitted: []
            readonly property var transcript: ({
                questionCard: (id) => null,
                answerQuestion: (id, values, submits) => { win.submitted = win.submitted.concat([id + (submits ? "" : " skipped")]) } })
            component Card: QuestionCard {
                width: 440
                transcript: win.transcript
                details: ({ message: "Which one?", submitText: "Submit", skipText: "Skip", fields: [
                    { id: "why", kind: "text", title: "Why", showsHeading: false, detail: "", placeholder: "Why",
                      textIdentifier: "question-text-" + promptId, options: [] }] })
            }
            Row {
                spacing: 20
                Column {
                    objectName: "pane-a"
                    width: 460
                    spacing: 12
                    Card { promptId: "a1" }
                    TextField { objectName: "field-a"; width: 200 }
                }
                Column {
                    objectName: "pane-b"
                    width: 460
                    spacing: 12
                    Card { promptId: "b1" }
                    Card { promptId: "b2" }
                    TextField { objectName: "field-b"; width: 200 }
                }
            }
        })");
    ASSERT_FALSE(engine.rootObjects().isEmpty());
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto named = [&](const QString& name) { return qobject_cast<QQuickItem*>(findItemNamed(window->contentItem(), name)); };
    struct Case {
        const char* focus; // none: nothing has the keyboard
        const char* submits;
    };
    for (const auto& c : {Case{"question-text-b1", "b1"}, Case{"question-text-a1", "a1"}, Case{"field-b", "b2"},
                          Case{"field-a", "a1"}, Case{"", "b2"}}) {
        SCOPED_TRACE(c.focus);
        window->setProperty("submitted", QVariantList{});
        if (*c.focus) {
            auto* focus = named(QString::fromLatin1(c.focus));
            ASSERT_NE(focus, nullptr);
            focus->forceActiveFocus();
            ASSERT_TRUE(spinUntil([&] { return focus->hasActiveFocus(); }));
        } else if (auto* item = window->activeFocusItem()) {
            item->setFocus(false);
            window->contentItem()->forceActiveFocus();
        }
        QTest::keyClick(window, Qt::Key_Return, Qt::ControlModifier);
        EXPECT_EQ(window->property("submitted").toStringList(), QStringList{QString::fromLatin1(c.submits)});
    }
}

// A fork chip over a context without messages still opens its preview: the summary line alone.
TEST(ForkChipView, AContextWithoutMessagesPreviewsItsSummary) {
    QQmlApplicationEngine engine;
    prepareEngine(engine);
    engine.loadData(R"(
        import QtQuick
        import MossyGecko.UI
        Window { width: 700; height: 700; visible: true
            ForkChip { x: 20; y: 20
                       details: ({ summary: "Forked from Old · 0 messages", symbol: "arrow.triangle.branch", messages: [] }) } })");
    ASSERT_FALSE(engine.rootObjects().isEmpty());
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto* button = qobject_cast<QQuickItem*>(findItemNamed(window->contentItem(), "fork-preview-button"));
    ASSERT_NE(button, nullptr);
    auto* preview = findItemNamed(window->contentItem(), "fork-preview");
    ASSERT_NE(preview, nullptr);
    EXPECT_FALSE(preview->property("visible").toBool());
    clickAt(button);
    ASSERT_TRUE(spinUntil([&] { return preview->property("visible").toBool(); }));
    auto* summary = findItemNamed(preview->property("contentItem").value<QQuickItem*>(), "fork-preview-summary");
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->property("title").toString(), "Forked from Old · 0 messages");
}

// In a 1280 × 820 window the preview stays inside: below a chip near the top, above one near
// the bottom (the composer's), and its copied messages scroll to the last one. A chip whose
// source title is long stays within its room, cut on one line, its remove button in view.
TEST(ForkChipView, ThePreviewStaysInTheWindowAndALongTitleIsCutInsideTheChip) {
    struct Case {
        int chipY;
        bool above;
    };
    for (const auto c : {Case{20, false}, Case{760, true}, Case{300, false}}) {
        QQmlApplicationEngine engine;
        prepareEngine(engine);
        engine.loadData(QString(R"(
            import QtQuick
            import MossyGecko.UI
            Window { width: 1280; height: 820; visible: true
                ForkChip { x: 200; y: %1; maximumWidth: 400; removable: true
                           details: ({ summary: "Forked from " + "A very long chat title ".repeat(20) + " · 30 messages",
                                       symbol: "arrow.triangle.branch",
                                       messages: Array.from({ length: 30 }, (_, i) => ({ sender: i % 2 ? "Agent" : "You",
                                                                                       text: "Message " + i + "\n\nwith a second paragraph",
                                                                                       attachments: [] })) }) } })").arg(c.chipY).toUtf8());
        ASSERT_FALSE(engine.rootObjects().isEmpty());
        auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        auto* chip = qobject_cast<QQuickItem*>(findItemNamed(window->contentItem(), "fork-chip"));
        ASSERT_NE(chip, nullptr);
        EXPECT_LE(chip->width(), 400);
        auto* summary = qobject_cast<QQuickItem*>(findItemNamed(chip, "fork-chip-summary"));
        ASSERT_NE(summary, nullptr);
        EXPECT_TRUE(summary->property("truncated").toBool());
        EXPECT_EQ(summary->property("lineCount").toInt(), 1);
        auto* remove = qobject_cast<QQuickItem*>(findItemNamed(chip, "fork-remove"));
        ASSERT_NE(remove, nullptr);
        EXPECT_LE(remove->mapToItem(chip, QPointF(remove->width(), 0)).x(), chip->width() + 0.5);
        EXPECT_LE(summary->mapToItem(chip, QPointF(summary->width(), 0)).x(), remove->mapToItem(chip, QPointF(0, 0)).x());

        clickAt(qobject_cast<QQuickItem*>(findItemNamed(chip, "fork-preview-button")));
        auto* preview = findItemNamed(window->contentItem(), "fork-preview");
        ASSERT_NE(preview, nullptr);
        ASSERT_TRUE(spinUntil([&] { return preview->property("opened").toBool(); }));
        auto* content = preview->property("contentItem").value<QQuickItem*>();
        auto* frame = content->parentItem();
        const QRectF box(frame->mapToScene(QPointF(0, 0)), frame->size());
        EXPECT_GE(box.top(), 0) << c.chipY;
        EXPECT_LE(box.bottom(), window->height() + 0.5) << c.chipY;
        EXPECT_GE(box.left(), 0) << c.chipY;
        EXPECT_LE(box.right(), window->width() + 0.5) << c.chipY;
        // Its title wraps inside it rather than running past its edge.
        auto* heading = qobject_cast<QQuickItem*>(findItemNamed(content, "fork-preview-summary"));
        ASSERT_NE(heading, nullptr);
        EXPECT_GT(heading->property("lineCount").toInt(), 1) << c.chipY;
        EXPECT_LE(heading->mapRectToScene(QRectF(0, 0, heading->width(), heading->height())).right(), box.right() + 0.5) << c.chipY;
        const double chipTop = chip->mapToScene(QPointF(0, 0)).y();
        if (c.above) {
            EXPECT_LE(box.bottom(), chipTop + 0.5) << c.chipY;
        } else {
            EXPECT_GE(box.top(), chipTop + chip->height() - 0.5) << c.chipY;
        }
        EXPECT_GT(box.height(), 200) << c.chipY;
        // The last copied message can be scrolled to.
        QQuickItem* flick = nullptr;
        std::function<void(QQuickItem*)> look = [&](QQuickItem* i) {
            if (!flick && i->inherits("QQuickFlickable")) flick = i;
            for (auto* child : i->childItems()) look(child);
        };
        look(content);
        ASSERT_NE(flick, nullptr);
        const double contentHeight = flick->property("contentHeight").toDouble();
        EXPECT_GT(contentHeight, flick->height());
        flick->setProperty("contentY", contentHeight - flick->height());
        QQuickItem* last = nullptr;
        std::function<void(QQuickItem*)> lastOf = [&](QQuickItem* i) {
            if (i->objectName() == "fork-preview-message") last = i;
            for (auto* child : i->childItems()) lastOf(child);
        };
        lastOf(flick);
        ASSERT_NE(last, nullptr);
        const double lastBottom = last->mapToItem(flick, QPointF(0, last->height())).y();
        EXPECT_LE(lastBottom, flick->height() + 0.5) << c.chipY;
        if (c.above) saveShot(window, "fork-preview-above.png");
    }
}

// The target link of the app's own call: the bundled symbol in the accent colour, named and
// tipped "Open", and a click asks the transcript to open the call's target.
TEST(MGTargetLinkView, IsTheOpenSymbolInTheAccentColourAndOpensTheTarget) {
    QQmlApplicationEngine engine;
    prepareEngine(engine);
    engine.loadData(R"(
        import QtQuick
        import MossyGecko.UI
        Window { width: 600; height: 200; visible: true
            property var opened: []
            ToolCallView { x: 20; y: 20; width: 500
                call: ({ id: "c1", title: "Sent to chat Fix", identifier: "mg-tool-Sent to chat Fix", isMG: true,
                         openIdentifier: "mg-tool-open-Sent to chat Fix", openText: "Open",
                         openSymbol: "arrow.up.forward.circle.fill", targetKind: "session", targetId: "S1",
                         state: "completed", status: "none", contents: [] })
                transcript: QtObject {
                    function isToolCallExpanded(id) { return false; }
                    function openTarget(kind, id) { opened = [kind, id]; }
                } } })");
    ASSERT_FALSE(engine.rootObjects().isEmpty());
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto* link = qobject_cast<QQuickItem*>(findItemNamed(window->contentItem(), "mg-tool-open-Sent to chat Fix"));
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->isVisible());
    auto* symbol = qobject_cast<QQuickItem*>(findItemNamed(link, "tool-call-open-symbol"));
    ASSERT_NE(symbol, nullptr);
    EXPECT_EQ(symbol->property("name").toString(), "arrow.up.forward.circle.fill");
    EXPECT_TRUE(mgui::hasSymbol("arrow.up.forward.circle.fill"));
    const auto accent = QQmlExpression(qmlContext(link), link, QStringLiteral("palette.highlight")).evaluate().value<QColor>();
    EXPECT_EQ(symbol->property("color").value<QColor>(), accent);
    EXPECT_EQ(link->property("text").toString(), "Open");
    EXPECT_EQ(QQmlProperty(link, QStringLiteral("ToolTip.text"), qmlContext(link)).read().toString(), "Open");
    // No text of its own is drawn: the symbol is the button.
    EXPECT_EQ(findItemNamed(link, "plain-control-text"), nullptr);
    clickAt(link);
    EXPECT_EQ(window->property("opened").toStringList(), (QStringList{"session", "S1"}));
}

// The window shrunk from 1280 × 820 to 600 × 420 while the preview is open: the preview stays
// inside it, whether its chip stands near the top or moves up with the window's bottom edge (a
// composer's chip); Escape then closes it.
TEST(ForkChipView, ThePreviewStaysInAShrunkWindowAndEscapeClosesIt) {
    for (const char* place : {"y: 20", "anchors.bottom: parent.bottom; anchors.bottomMargin: 60"}) {
        SCOPED_TRACE(place);
        QQmlApplicationEngine engine;
        prepareEngine(engine);
        engine.loadData(QString(R"(
            import QtQuick
            import MossyGecko.UI
            Window { width: 1280; height: 820; visible: true
                ForkChip { x: 200; %1
                           details: ({ summary: "Forked from Plans · 12 messages", symbol: "arrow.triangle.branch",
                                       messages: Array.from({ length: 12 }, (_, i) => ({ sender: "You", text: "Message " + i,
                                                                                       attachments: [] })) }) } })")
                            .arg(QString::fromLatin1(place))
                            .toUtf8());
        ASSERT_FALSE(engine.rootObjects().isEmpty());
        auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        window->requestActivate();
        auto* chip = qobject_cast<QQuickItem*>(findItemNamed(window->contentItem(), "fork-chip"));
        ASSERT_NE(chip, nullptr);
        clickAt(qobject_cast<QQuickItem*>(findItemNamed(chip, "fork-preview-button")));
        auto* preview = findItemNamed(window->contentItem(), "fork-preview");
        ASSERT_NE(preview, nullptr);
        ASSERT_TRUE(spinUntil([&] { return preview->property("opened").toBool(); }));
        auto* frame = preview->property("contentItem").value<QQuickItem*>()->parentItem();
        const auto inside = [&] {
            const QRectF box(frame->mapToScene(QPointF(0, 0)), frame->size());
            return box.top() >= -0.5 && box.left() >= -0.5 && box.bottom() <= window->height() + 0.5 &&
                   box.right() <= window->width() + 0.5;
        };
        EXPECT_TRUE(inside());
        window->resize(600, 420);
        EXPECT_TRUE(spinUntil([&] { return window->height() == 420 && inside(); }, 5s))
            << "the preview runs to " << frame->mapToScene(QPointF(0, frame->height())).y() << " in a window " << window->height() << " high";
        mgkit::testing::spinFor(200ms);
        EXPECT_TRUE(inside()) << "and stays there";
        EXPECT_TRUE(preview->property("opened").toBool());
        saveShot(window, "fork-preview-shrunk.png");
        QTest::keyClick(window, Qt::Key_Escape);
        EXPECT_TRUE(spinUntil([&] { return !preview->property("visible").toBool(); }, 5s)) << "Escape closes the preview";
    }
}

TEST_F(TranscriptCardsTest, AChatWithoutAJournalShowsItsLoadingState) {
    ASSERT_NE(open("S"), nullptr);
    auto* loading = awaitItem("chat-loading");
    ASSERT_NE(loading, nullptr);
    EXPECT_TRUE(loading->property("visible").toBool());
    EXPECT_FALSE(find("chat-transcript")->property("visible").toBool());
}

TEST_F(TranscriptCardsTest, AGroupOfTwoCallsReadsUsedTwoToolsWithTheirSummedTime) {
    journal({prompt(1, "read both"),
             update(2, "tool_call", R"("toolCallId":"t1","title":"Read a.txt","kind":"read","status":"pending")"),
             update(3, "tool_call", R"("toolCallId":"t2","title":"Read b.txt","kind":"read","status":"pending")"),
             update(5, "tool_call_update", R"("toolCallId":"t1","status":"completed")"),
             update(7, "tool_call_update", R"("toolCallId":"t2","status":"completed")"),
             mgkit::testing::chunk(8, "Both read."), mgkit::testing::turnEnded(9)});
    ASSERT_NE(open("S"), nullptr);
    auto* headline = awaitItem("tool-group-headline");
    ASSERT_NE(headline, nullptr);
    EXPECT_EQ(headline->property("text").toString(), "Used 2 tools");
    // Stamped a second a seq: 3 s and 4 s.
    EXPECT_EQ(find("tool-group-duration")->property("text").toString(), mgkit::DurationText::format(7.0));
    // Folded as it is not the latest entry; a click opens it on both calls.
    EXPECT_EQ(find("tool-call-Read a.txt"), nullptr);
    QMetaObject::invokeMethod(find("tool-group-header"), "clicked");
    EXPECT_NE(awaitItem("tool-call-Read a.txt"), nullptr);
    EXPECT_NE(find("tool-call-Read b.txt"), nullptr);
}

// Three calls the agent left running: the folded group says so with the monitoring mark in its
// header, on its running tint; opened, each call shows the mark before "Running in background".
// The app's own call is ringed in the accent colour at under half strength.
TEST_F(TranscriptCardsTest, CallsLeftRunningShowTheMonitoringMarkInTheGroupAndInEachCall) {
    auto& chat = snapshot_.sessions.front();
    for (const char* id : {"b1", "b2", "b3"}) {
        mgkit::AgentBackgroundTask task;
        task.id = std::string("task-") + id;
        task.name = id;
        task.toolCallId = id;
        chat.backgroundTasks.push_back(task);
    }
    journal({prompt(1, "start them"),
             update(2, "tool_call", R"("toolCallId":"b1","title":"Serve","kind":"execute","status":"completed")"),
             update(3, "tool_call", R"("toolCallId":"b2","title":"Watch","kind":"execute","status":"completed")"),
             update(4, "tool_call", R"("toolCallId":"b3","title":"Tail","kind":"execute","status":"completed")"),
             mgkit::testing::chunk(5, "All three run."), mgkit::testing::turnEnded(6)});
    ASSERT_NE(open("S"), nullptr);
    auto* headline = awaitItem("tool-group-headline");
    ASSERT_NE(headline, nullptr);
    EXPECT_EQ(headline->property("text").toString(), "Used 3 tools");
    auto* mark = qobject_cast<QQuickItem*>(find("tool-group-background-icon"));
    ASSERT_NE(mark, nullptr);
    EXPECT_TRUE(mgkit::testing::spinUntil([&] { return mark->isVisible() && mark->opacity() == 1; }, 5s));
    EXPECT_EQ(mark->property("symbol").toString(), "waveform.path.ecg");
    EXPECT_TRUE(mark->property("animated").toBool());
    EXPECT_EQ(find("tool-group-header")->property("background").value<QObject*>()->property("toolState").toString(), "running");

    clickAt(qobject_cast<QQuickItem*>(find("tool-group-header")));
    for (const char* title : {"Serve", "Watch", "Tail"}) {
        auto* call = qobject_cast<QQuickItem*>(awaitItem(QStringLiteral("tool-call-") + title));
        ASSERT_NE(call, nullptr) << title;
        auto* running = qobject_cast<QQuickItem*>(findItemNamed(call, "tool-call-background"));
        ASSERT_NE(running, nullptr) << title;
        EXPECT_TRUE(mgkit::testing::spinUntil([&] { return running->isVisible() && running->opacity() == 1; }, 5s)) << title;
        auto* icon = qobject_cast<QQuickItem*>(findItemNamed(call, "tool-call-background-icon"));
        ASSERT_NE(icon, nullptr) << title;
        EXPECT_EQ(icon->property("symbol").toString(), "waveform.path.ecg");
        // The mark stands before the words.
        const auto* words = running->childItems().value(1);
        ASSERT_NE(words, nullptr);
        EXPECT_LT(icon->x(), words->x());
        EXPECT_EQ(words->property("text").toString(), "Running in background");
    }
}

TEST_F(TranscriptCardsTest, ATerminalAskOffersItsButtonsAndShowsAnAnswerThatCouldNotBeSent) {
    journal({prompt(1, "deploy"),
             item(2, R"({"kind":"terminalAsk","promptId":"ask1","terminalId":3,"title":"zsh","message":"Run the deploy."})")});
    ASSERT_NE(open("S"), nullptr);
    auto* card = awaitItem("terminalAskCard");
    ASSERT_NE(card, nullptr);
    auto* model = find("transcript-view")->property("model").value<mgkit::ChatTranscriptModel*>();
    ASSERT_NE(model, nullptr);
    for (const char* button : {"terminalAskOpen", "terminalAskDone", "terminalAskCancel"})
        ASSERT_NE(find(button), nullptr) << button;
    EXPECT_EQ(find("terminalAskOpen")->property("text").toString(), "Open terminal");
    EXPECT_EQ(find("terminalAskDone")->property("text").toString(), "Done");
    EXPECT_EQ(find("terminalAskCancel")->property("text").toString(), "Cancel");

    qint64 opened = -1;
    QObject::connect(model, &mgkit::ChatTranscriptModel::openTerminalRequested, [&](qint64 id) { opened = id; });
    QMetaObject::invokeMethod(find("terminalAskOpen"), "clicked");
    EXPECT_EQ(opened, 3);

    // The host is not connected: Done fails, and the failure shows.
    QMetaObject::invokeMethod(find("terminalAskDone"), "clicked");
    ASSERT_TRUE(mgkit::testing::spinUntil([&] { return !model->lastError().isEmpty(); }, 10s));
    EXPECT_TRUE(find("transcript-error")->property("visible").toBool());
    EXPECT_EQ(find("transcript-error")->property("text").toString(), model->lastError());

    // Resolved by the host: the buttons give way to how it ended.
    journal({prompt(1, "deploy"),
             item(2, R"({"kind":"terminalAsk","promptId":"ask1","terminalId":3,"title":"zsh","message":"Run the deploy."})"),
             item(3, R"({"kind":"promptResolved","promptId":"ask1","answer":{"type":"terminal","outcome":"entered"}})")});
    auto* resolved = awaitItem("terminalAskResolved");
    ASSERT_NE(resolved, nullptr);
    ASSERT_TRUE(mgkit::testing::spinUntil([&] { return resolved->property("visible").toBool(); }, 10s));
    EXPECT_EQ(resolved->property("text").toString(), "Ran in zsh");
    EXPECT_FALSE(find("terminalAskDone")->property("visible").toBool() &&
                 find("terminalAskDone")->property("width").toDouble() > 0);
}

TEST_F(TranscriptCardsTest, ASelectionOfAReplyIsQuotedIntoAReplyAndOffersAFork) {
    journal({prompt(1, "list them"), mgkit::testing::chunk(2, "- Install the package\n- Restart"), mgkit::testing::turnEnded(3)});
    ASSERT_NE(open("S"), nullptr);
    auto* message = qobject_cast<QQuickItem*>(awaitItem("assistant-message"));
    ASSERT_NE(message, nullptr);
    auto* model = find("transcript-view")->property("model").value<mgkit::ChatTranscriptModel*>();
    QString quoted;
    QObject::connect(model, &mgkit::ChatTranscriptModel::replyRequested, [&](const QString& q) { quoted = q; });

    // The first item's text, selected as the person would.
    QObject* text = nullptr;
    std::function<void(QQuickItem*)> look = [&](QQuickItem* i) {
        if (!text && i->property("selectedText").isValid() && i->property("text").toString().contains("Install")) text = i;
        for (auto* c : i->childItems()) look(c);
    };
    look(message);
    ASSERT_NE(text, nullptr);
    QMetaObject::invokeMethod(text, "selectAll");
    auto* reply = findItemNamed(qobject_cast<QQuickItem*>(text), "selection-reply");
    ASSERT_NE(reply, nullptr);
    EXPECT_TRUE(reply->property("enabled").toBool());
    EXPECT_EQ(reply->property("text").toString(), "Reply");
    QMetaObject::invokeMethod(reply, "triggered");
    EXPECT_EQ(quoted, "Install the package");
    // The reply can be forked from: the selection's menu offers it.
    auto* fork = findItemNamed(qobject_cast<QQuickItem*>(text), "selection-fork");
    ASSERT_NE(fork, nullptr);
    EXPECT_TRUE(text->property("forks").toBool()); // the item shows while the menu does
    EXPECT_EQ(fork->property("text").toString(), "Fork from here");
    // Both entries draw their bundled symbols.
    for (auto [entry, symbol] : {std::pair{reply, "arrowshape.turn.up.left"}, std::pair{fork, "arrow.triangle.branch"}}) {
        auto* drawn = findItemNamed(qobject_cast<QQuickItem*>(entry), entry->objectName() + "-symbol");
        ASSERT_NE(drawn, nullptr) << symbol;
        EXPECT_EQ(drawn->property("name").toString(), symbol);
        EXPECT_TRUE(entry->property("symbolColumn").toBool()) << symbol;
        EXPECT_TRUE(mgui::hasSymbol(symbol)) << symbol;
    }
}

// Ctrl+C in any selectable text of the transcript copies as the menu's Copy does: a single list
// line without its marker, in a prompt, a thought and a call's output alike. A code block's text
// has the same menu, with Copy and Reply.
TEST_F(TranscriptCardsTest, CtrlCInEverySelectableTextCopiesWithoutTheListMarker) {
    journal({prompt(1, "\u2022 Install the package"),
             mgkit::testing::chunk(2, "  12. Restart", "agent_thought_chunk"),
             update(3, "tool_call", R"("toolCallId":"o1","title":"Print","kind":"execute","status":"completed",)"
                                    R"("content":[{"type":"content","content":{"type":"text","text":"\u2022 Install the package"}}])"),
             mgkit::testing::chunk(4, "Here:\n\n```sh\n1. make install\n```\n"), mgkit::testing::turnEnded(5)});
    ASSERT_NE(open("S"), nullptr);
    auto* window = qobject_cast<QQuickWindow*>(engine_->rootObjects().constFirst());
    ASSERT_NE(awaitItem("assistant-message"), nullptr);
    // Opened, as the person would, to reach their texts.
    auto* thought = awaitItem("thought-header");
    ASSERT_NE(thought, nullptr);
    QMetaObject::invokeMethod(thought, "clicked");
    auto* call = qobject_cast<QQuickItem*>(awaitItem("tool-call-Print"));
    ASSERT_NE(call, nullptr);
    QMetaObject::invokeMethod(findItemNamed(call, "tool-call-header"), "clicked");
    auto textWith = [&](const QString& words) {
        QQuickItem* found = nullptr;
        mgkit::testing::spinUntil([&] {
            std::function<void(QQuickItem*)> look = [&](QQuickItem* i) {
                if (!found && i->isVisible() && i->property("chosenText").isValid() && i->property("text").toString().contains(words))
                    found = i;
                for (auto* c : i->childItems()) look(c);
            };
            look(window->contentItem());
            return found != nullptr;
        }, 10s);
        return found;
    };
    struct Case {
        const char *words, *copied;
    } cases[] = {{"Install the package", "Install the package"}, {"Restart", "Restart"}, {"make install", "make install"}};
    int found = 0;
    for (const auto& c : cases) {
        for (auto* text = textWith(c.words); text; text = nullptr) {
            ++found;
            QGuiApplication::clipboard()->clear();
            text->forceActiveFocus();
            QMetaObject::invokeMethod(text, "selectAll");
            QTest::keyClick(window, Qt::Key_C, Qt::ControlModifier);
            EXPECT_EQ(QGuiApplication::clipboard()->text().trimmed(), c.copied) << c.words;
        }
    }
    EXPECT_EQ(found, 3);
    // Every text with the same words in the prompt and the call's output copies the same way.
    int markers = 0;
    std::function<void(QQuickItem*)> each = [&](QQuickItem* i) {
        if (i->isVisible() && i->property("chosenText").isValid() && i->property("text").toString().startsWith(QStringLiteral("\u2022"))) {
            ++markers;
            QGuiApplication::clipboard()->clear();
            i->forceActiveFocus();
            QMetaObject::invokeMethod(i, "selectAll");
            QTest::keyClick(window, Qt::Key_C, Qt::ControlModifier);
            EXPECT_EQ(QGuiApplication::clipboard()->text(), "Install the package");
        }
        for (auto* c : i->childItems()) each(c);
    };
    each(window->contentItem());
    EXPECT_EQ(markers, 2) << "the prompt and the call's output";

    // The code block's menu copies and replies.
    auto* code = qobject_cast<QQuickItem*>(find("code-block-text"));
    ASSERT_NE(code, nullptr);
    EXPECT_TRUE(code->property("replies").toBool());
    auto* model = find("transcript-view")->property("model").value<mgkit::ChatTranscriptModel*>();
    QString quoted;
    QObject::connect(model, &mgkit::ChatTranscriptModel::replyRequested, [&](const QString& q) { quoted = q; });
    QMetaObject::invokeMethod(code, "selectAll");
    auto* reply = qobject_cast<QQuickItem*>(findItemNamed(code, "selection-reply"));
    ASSERT_NE(reply, nullptr);
    QMetaObject::invokeMethod(reply, "triggered");
    EXPECT_EQ(quoted, "make install");
    ASSERT_NE(findItemNamed(code, "selection-copy"), nullptr);
}

// A person selects by dragging in a prompt, then a thought, a call's output and the reply: each
// new selection takes the place of the one before, so only one text shows a selection at a time.
TEST_F(TranscriptCardsTest, OnlyTheTextSelectedInLastShowsItsSelection) {
    journal({prompt(1, "Install the package please"),
             mgkit::testing::chunk(2, "Weighing how to restart it", "agent_thought_chunk"),
             update(3, "tool_call", R"("toolCallId":"o1","title":"Print","kind":"execute","status":"completed",)"
                                    R"("content":[{"type":"content","content":{"type":"text","text":"printed output of the call"}}])"),
             mgkit::testing::chunk(4, "The reply of the agent, in words."), mgkit::testing::turnEnded(5)});
    ASSERT_NE(open("S"), nullptr);
    auto* window = qobject_cast<QQuickWindow*>(engine_->rootObjects().constFirst());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ASSERT_NE(awaitItem("assistant-message"), nullptr);
    QMetaObject::invokeMethod(awaitItem("thought-header"), "clicked");
    auto* call = qobject_cast<QQuickItem*>(awaitItem("tool-call-Print"));
    ASSERT_NE(call, nullptr);
    QMetaObject::invokeMethod(findItemNamed(call, "tool-call-header"), "clicked");
    auto texts = [&] {
        std::vector<QQuickItem*> out;
        std::function<void(QQuickItem*)> look = [&](QQuickItem* i) {
            if (i->isVisible() && i->property("chosenText").isValid()) out.push_back(i);
            for (auto* c : i->childItems()) look(c);
        };
        look(window->contentItem());
        return out;
    };
    auto textWith = [&](const QString& words) {
        QQuickItem* found = nullptr;
        mgkit::testing::spinUntil([&] {
            for (auto* t : texts())
                if (t->property("text").toString().contains(words) && t->width() > 20) found = t;
            return found != nullptr;
        }, 10s);
        return found;
    };
    auto selected = [&] {
        QStringList out;
        for (auto* t : texts())
            if (!t->property("selectedText").toString().isEmpty()) out << t->property("text").toString();
        return out;
    };
    for (const char* words : {"Install the package", "Weighing how", "printed output", "The reply of the agent", "Install the package"}) {
        auto* text = textWith(QString::fromUtf8(words));
        ASSERT_NE(text, nullptr) << words;
        const double y = std::min(text->height() / 2, 8.0);
        const auto from = text->mapToScene(QPointF(1, y)).toPoint(), to = text->mapToScene(QPointF(std::min(text->width() - 2, 80.0), y)).toPoint();
        QTest::mousePress(window, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 4; ++step) QTest::mouseMove(window, from + (to - from) * step / 4);
        QTest::mouseRelease(window, Qt::LeftButton, {}, to);
        ASSERT_TRUE(spinUntil([&] { return !text->property("selectedText").toString().isEmpty(); }, 5s)) << words;
        const auto shown = selected();
        EXPECT_EQ(shown.size(), 1) << words << ": " << shown.join(" | ").toStdString();
    }
}

TEST_F(TranscriptCardsTest, TheFirstTranscriptWarmsTheToolRowsUpOnceAndTheSecondDoesNot) {
    journal({prompt(1, "hello")});
    const bool wasWarm = mgkit::ToolRowWarmUpState::isWarm();
    ASSERT_NE(open("S"), nullptr);
    ASSERT_NE(awaitItem("user-message"), nullptr);
    if (!wasWarm) {
        // Behind the first transcript of the run: one running call of each kind, barely there.
        auto* group = awaitItem("tool-group-warm-up");
        ASSERT_NE(group, nullptr);
        EXPECT_DOUBLE_EQ(group->property("opacity").toDouble(), 0.01);
        EXPECT_EQ(group->property("details").toMap().value("calls").toList().size(), 9);
        // It answers to none of a real group's or call's identifiers.
        for (const char* name : {"tool-group-headline", "tool-group-header", "tool-call-header"})
            EXPECT_EQ(find(name), nullptr) << name;
        EXPECT_FALSE(find("tool-row-warm-up")->property("enabled").toBool()); // never in the way of a click
        EXPECT_TRUE(mgkit::testing::spinUntil([&] { return find("tool-group-warm-up") == nullptr; }, 5s));
    }
    EXPECT_TRUE(mgkit::ToolRowWarmUpState::isWarm());
    ASSERT_NE(open("S"), nullptr);
    ASSERT_NE(awaitItem("user-message"), nullptr);
    EXPECT_EQ(find("tool-group-warm-up"), nullptr);
}

TEST_F(TranscriptCardsTest, ClickingASubagentsRowOpensItExpandedInTheTray) {
    journal({prompt(1, "explore"),
             update(2, "subagent_spawned", R"("sessionId":"X","title":"Explore","task":"Find files")"),
             update(3, "subagent_update", R"("sessionId":"X","state":{"state":"running"})"),
             update(4, "agent_message_chunk", R"("content":{"type":"text","text":"looking"},"_mgSubagent":"X")")});
    ASSERT_NE(open("S"), nullptr);
    auto* row = awaitItem("subagent-Explore");
    ASSERT_NE(row, nullptr);
    auto* tray = find("subagent-tray");
    ASSERT_NE(tray, nullptr);
    auto* trayModel = tray->property("tray").value<QObject*>();
    ASSERT_NE(trayModel, nullptr);
    EXPECT_EQ(trayModel->property("expandedId").toString(), "");
    auto* detail = find("subagent-detail");
    ASSERT_NE(detail, nullptr);
    EXPECT_FALSE(detail->property("visible").toBool());

    QMetaObject::invokeMethod(row, "clicked");
    EXPECT_EQ(trayModel->property("expandedId").toString(), "X");
    EXPECT_TRUE(tray->property("visible").toBool());
    EXPECT_TRUE(detail->property("visible").toBool());
    EXPECT_EQ(trayModel->property("detailTitle").toString(), "Explore");
    // A second click on the row keeps it open rather than folding it away.
    QMetaObject::invokeMethod(row, "clicked");
    EXPECT_EQ(trayModel->property("expandedId").toString(), "X");
}

TEST_F(TranscriptCardsTest, AShortPromptsBubbleIsAsTallAsItsLines) {
    // The journal arrives after the window is up, as it does from a host.
    ASSERT_NE(open("S"), nullptr);
    mgkit::testing::spinUntil([] { return false; }, 200ms);
    journal({prompt(1, "Update the daemon's libraries and the app's npm packages to their latest compatible versions, run "
                       "the whole test suite, and summarise what changed and what you left alone."),
             mgkit::testing::chunk(2, "On it."), mgkit::testing::turnEnded(3)});
    auto* bubble = qobject_cast<QQuickItem*>(awaitItem("user-message"));
    ASSERT_NE(bubble, nullptr);
    mgkit::testing::spinUntil([] { return false; }, 500ms); // laid out
    // Two or three lines of 14-point text, padded: nowhere near a screenful.
    EXPECT_GT(bubble->height(), 30);
    EXPECT_LT(bubble->height(), 120);
}

// One notch of a mouse wheel over the middle of `flick`; the list measures the wheel's speed by
// the events' times, which `stamp` gives.
void wheelNotch(QQuickWindow* window, QQuickItem* flick, int delta, qint64 stamp) {
    const QPointF over = flick->mapToScene(QPointF(flick->width() / 2, flick->height() / 2));
    QWheelEvent e(over, window->mapToGlobal(over), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    e.setTimestamp(quint64(stamp));
    QCoreApplication::sendEvent(window, &e);
}

// A hundred turns of a prompt and an answer of a few paragraphs: pages of them to come in above,
// more than the gestures of a test bring in.
std::vector<mgkit::JournalItem> longChat() {
    std::vector<mgkit::JournalItem> items;
    std::int64_t seq = 0;
    for (int turn = 0; turn < 100; ++turn) {
        items.push_back(prompt(++seq, "Row " + std::to_string(turn)));
        std::string answer = "An answer to row " + std::to_string(turn) + ".";
        for (int line = 0; line < 2 + turn % 4; ++line) answer += "\n\nAnd a paragraph more, line " + std::to_string(line) + ".";
        items.push_back(mgkit::testing::chunk(++seq, answer));
        items.push_back(mgkit::testing::turnEnded(++seq));
    }
    return items;
}

void TranscriptCardsTest::openLongChat(Shown& out) {
    journal(longChat());
    auto* root = open("S");
    ASSERT_NE(root, nullptr);
    out.window = qobject_cast<QQuickWindow*>(root);
    out.view = qobject_cast<QQuickItem*>(awaitItem("transcript-view"));
    ASSERT_TRUE(out.window && out.view);
    out.model = out.view->property("model").value<mgkit::ChatTranscriptModel*>();
    out.flick = qobject_cast<QQuickItem*>(find("chat-transcript"));
    out.stack = out.view->findChild<mgui::TranscriptRowStack*>();
    ASSERT_TRUE(out.model && out.flick && out.stack);
    ASSERT_TRUE(mgkit::testing::spinUntil([&] { return out.model->count() > 0 && !out.model->scrollState().isSettling; }, 10s));
}

void TranscriptCardsTest::openLongChatAt(Shown& out, double contentY) {
    ASSERT_NO_FATAL_FAILURE(openLongChat(out));
    out.flick->setProperty("contentY", contentY);
    ASSERT_TRUE(mgkit::testing::spinUntil([&] { return !out.model->scrollState().isSettling; }, 10s));
    mgkit::testing::spinFor(300ms);
}

// Scrolled to the top, an earlier page goes in above the first row without its rows being built
// in that frame: they stand at the median height of the rows of their kind and are made and built
// over the next frames, while the row that was first stays where it was on screen.
TEST_F(TranscriptCardsTest, AnEarlierPagesRowsAreBuiltOverTheNextFramesWhileTheFirstRowStays) {
    std::vector<mgkit::JournalItem> items;
    std::int64_t seq = 0;
    for (int turn = 0; turn < 40; ++turn) {
        items.push_back(prompt(++seq, "question " + std::to_string(turn)));
        items.push_back(mgkit::testing::chunk(++seq, "An **answer** to question " + std::to_string(turn) +
                                                         ", with a list:\n\n- one\n- two\n\nand `code`."));
        items.push_back(mgkit::testing::turnEnded(++seq));
    }
    journal(std::move(items));
    ASSERT_NE(open("S"), nullptr);
    auto* view = awaitItem("transcript-view");
    ASSERT_NE(view, nullptr);
    auto* model = view->property("model").value<mgkit::ChatTranscriptModel*>();
    auto* flick = qobject_cast<QQuickItem*>(find("chat-transcript"));
    ASSERT_TRUE(model && flick);
    ASSERT_TRUE(mgkit::testing::spinUntil([&] { return model->count() == 30 && !model->scrollState().isSettling; }, 10s));
    mgkit::testing::spinUntil([] { return false; }, 300ms); // every row measured
    const auto firstId = QString::fromStdString(model->rows().front().entry.rowId());
    auto* first = qobject_cast<QQuickItem*>(find("transcript-row-" + firstId));
    ASSERT_NE(first, nullptr);

    // The rows come in with the scroll report that finds the view near the top.
    int inserted = -1;
    std::vector<bool> builtAtInsert;
    std::vector<double> heightsAtInsert;
    QObject::connect(model, &QAbstractItemModel::rowsInserted, flick, [&](const QModelIndex&, int from, int to) {
        inserted = to - from + 1;
        for (int i = from; i <= to; ++i) {
            auto* row = qobject_cast<QQuickItem*>(
                find("transcript-row-" + QString::fromStdString(model->rows()[std::size_t(i)].entry.rowId())));
            builtAtInsert.push_back(row && row->property("natural").toDouble() > 0);
            heightsAtInsert.push_back(row ? row->height() : -1);
        }
    });
    const auto top = [&] { return first->mapToItem(flick, QPointF(0, 0)).y(); };
    flick->setProperty("contentY", 0);
    const double stood = top();
    ASSERT_TRUE(mgkit::testing::spinUntil([&] { return inserted > 0; }, 5s));
    EXPECT_EQ(inserted, 30);
    EXPECT_EQ(std::count(builtAtInsert.begin(), builtAtInsert.end(), true), 0);
    // Not made in that frame at all, or made standing at an estimate, not at nothing.
    EXPECT_GT(std::count(heightsAtInsert.begin(), heightsAtInsert.end(), -1), 0);
    for (double h : heightsAtInsert) EXPECT_TRUE(h < 0 || h > 20) << h;
    for (std::size_t i = 0; i < 30; ++i) EXPECT_GT(model->rows()[i].estimatedHeight, 20) << i;
    // Built over the next frames, then at their own heights together; the old first row is
    // still where it stood.
    ASSERT_TRUE(mgkit::testing::spinUntil([&] {
        for (int i = 0; i < 30; ++i) {
            auto* row = qobject_cast<QQuickItem*>(
                find("transcript-row-" + QString::fromStdString(model->rows()[std::size_t(i)].entry.rowId())));
            const double natural = row ? row->property("natural").toDouble() : 0;
            if (natural <= 0 || row->height() != natural) return false;
        }
        return true;
    }, 5s));
    // The view follows the rows' new heights once its scroll settles, which on a busy machine
    // comes frames after the last row is built.
    mgkit::testing::spinUntil([&] { return !model->scrollState().isSettling && std::abs(top() - stood) <= 1; }, 5s);
    EXPECT_FALSE(model->scrollState().isSettling);
    EXPECT_NEAR(top(), stood, 1);
}

// However the transcript is scrolled (wheel bursts fast and slow, a jump of the scroll bar, the
// jump to the latest row, a reveal, a shorter and a taller window, earlier pages coming in at the
// top), once the scroll settles no parked row touches the window of one screen above to two
// below the top of the viewport: no blank stretch is left where rows should be.
TEST_F(TranscriptCardsTest, NoRowNearTheViewportStaysParkedOnceAScrollSettles) {
    Shown shown;
    ASSERT_NO_FATAL_FAILURE(openLongChat(shown));
    auto [window, view, model, flick, stack] = shown;

    const auto parkedInWindow = [&] {
        std::string out;
        const auto& parking = model->parking();
        if (parking.parked().empty()) return out;
        const double v = flick->height();
        const auto& ids = parking.rowIds();
        for (std::size_t i = 0; i < ids.size(); ++i) {
            if (!parking.isParkedAt(i)) continue;
            auto* row = stack->itemAt(model->indexOfRow(QString::fromStdString(ids[i])));
            if (!row) continue;
            const double y = row->mapToItem(flick, QPointF(0, 0)).y();
            if (y + row->height() >= -v && y <= 2 * v) out += ids[i] + " at " + std::to_string(int(y)) + "\n";
        }
        return out;
    };
    const auto contentY = [&] { return flick->property("contentY").toDouble(); };
    qint64 stamp = 1000;
    const auto wheel = [&](int steps, int delta, std::chrono::milliseconds apart) {
        const double was = contentY();
        for (int i = 0; i < steps; ++i) {
            stamp += std::max<qint64>(16, apart.count());
            wheelNotch(window, flick, delta, stamp);
            if (apart.count() > 0) mgkit::testing::spinFor(apart);
        }
        // Up at the top of the whole chat (a wheel's motion goes on into the pages that come in
        // above it) there is nothing left to scroll to.
        const bool allRead = delta > 0 && was <= 0 && !model->hasEarlier();
        mgkit::testing::spinUntil([&] { return allRead || contentY() != was; }, 10s);
        if (allRead) return;
        EXPECT_NE(contentY(), was) << "the wheel did not scroll; originY " << flick->property("originY").toDouble()
                                   << ", contentHeight " << flick->property("contentHeight").toDouble() << ", height "
                                   << flick->height() << ", atYBeginning " << flick->property("atYBeginning").toBool()
                                   << ", moving " << flick->property("moving").toBool() << ", settling "
                                   << model->scrollState().isSettling << ", last stamp " << stamp;
    };
    const auto scrollTo = [&](double y) { flick->setProperty("contentY", std::max(0.0, y)); };
    const QSize size = window->size();
    struct Gesture {
        const char* what;
        std::function<void()> run;
    };
    // At the top an earlier page comes in above, the viewport held on the row it showed.
    const auto pageIn = [&] {
        const int before = model->count();
        scrollTo(0);
        mgkit::testing::spinUntil([&] { return model->count() > before; }, 5s);
    };
    const std::vector<Gesture> gestures = {
        {"up to the top: an earlier page comes in", pageIn},
        {"a fast wheel burst up", [&] { wheel(60, 120, 0ms); }},
        {"to the top again: a second page", pageIn},
        {"slow wheel steps up", [&] { wheel(30, 120, 80ms); }},
        {"a third page", pageIn},
        {"a fourth page", pageIn},
        {"slow wheel steps up", [&] { wheel(30, 120, 80ms); }},
        {"single steps up, apart", [&] { wheel(8, 120, 300ms); }},
        {"the last page", pageIn},
        {"a fast wheel burst down", [&] { wheel(40, -120, 0ms); }},
        {"the scroll bar dragged three screens up", [&] { scrollTo(contentY() - 3 * flick->height()); }},
        {"jump to the latest", [&] { model->jumpToLatest(); }},
        {"a reveal far above", [&] {
             const auto id = QString::fromStdString(model->rows()[model->rows().size() / 4].entry.rowId());
             QMetaObject::invokeMethod(view, "scrollTo", Q_ARG(QVariant, id), Q_ARG(QVariant, int(mgkit::ChatTranscriptModel::AnchorCenter)), Q_ARG(QVariant, 0));
         }},
        {"a shorter window", [&] { window->resize(size.width(), size.height() * 6 / 10); }},
        {"a taller window again", [&] { window->resize(size); }},
        {"wheel steps up once more", [&] { wheel(30, 120, 30ms); }},
    };
    bool parkedAny = false;
    for (const auto& g : gestures) {
        SCOPED_TRACE(g.what);
        g.run();
        parkedAny = parkedAny || !model->parking().parked().empty();
        // Settled: the scroll's own motions and the rows' heights are done with; what is left
        // parked then stays so.
        mgkit::testing::spinUntil([&] { return parkedInWindow().empty() && !model->scrollState().isSettling; }, 5s);
        EXPECT_EQ(parkedInWindow(), "") << g.what;
    }
    EXPECT_TRUE(parkedAny) << "no row was ever parked: the gestures did not reach far enough";
    EXPECT_GT(model->count(), 150) << "no earlier page came in";
}

// A wheel turned while an earlier page that just came in above is still being built moves the
// view, and the page's hold on the row that was first does not bring it back: the person's
// scroll ends that hold as a drag does.
TEST_F(TranscriptCardsTest, AWheelJustAfterAnEarlierPageCameInScrollsAndStays) {
    Shown shown;
    ASSERT_NO_FATAL_FAILURE(openLongChat(shown));
    auto [window, view, model, flick, stack] = shown;
    const auto contentY = [&] { return flick->property("contentY").toDouble(); };

    const int before = model->count();
    flick->setProperty("contentY", 0);
    ASSERT_TRUE(mgkit::testing::spinUntil([&] { return model->count() > before && model->scrollState().earlierAnchorId; }, 10s));
    // Shown: the view followed the rows the page put above it. Before that frame the view stands
    // at the top of what it laid out, where a wheel turned up has nothing to scroll.
    ASSERT_TRUE(mgkit::testing::spinUntil([&] { return contentY() > 0; }, 10s)) << "the view did not follow the page";
    // The row that was first, held where it stood while the page's rows are built above it.
    // Where it was last seen: a wheel's motion that keeps its speed may take it far below the
    // viewport, where parking lets it go.
    QPointer<QQuickItem> row = qobject_cast<QQuickItem*>(find("transcript-row-" + QString::fromStdString(*model->scrollState().earlierAnchorId)));
    ASSERT_NE(row, nullptr);
    double lastY = row->mapToItem(flick, QPointF(0, 0)).y();
    const auto rowY = [&] {
        if (row && row->parentItem()) lastY = row->mapToItem(flick, QPointF(0, 0)).y();
        return lastY;
    };
    const double stood = rowY();
    qint64 stamp = 1000;
    for (int i = 0; i < 4; ++i) wheelNotch(window, flick, 120, stamp += 16);
    // The wheel's motion, the page's rows built, the hold's time out: then it stands.
    mgkit::testing::spinUntil([&] { rowY(); return !flick->property("moving").toBool() && !model->scrollState().isSettling; }, 10s);
    mgkit::testing::spinUntil([&] { rowY(); return !model->scrollState().earlierAnchorId && !flick->property("moving").toBool(); }, 10s);
    // Scrolled up: the row went down the screen with the rows above it.
    EXPECT_GT(rowY(), stood + 150) << "the wheel's scroll was undone: the row stood at " << stood << ", contentY " << contentY();
}

// Where a row stands on the transcript's screen.
double shownAt(QQuickItem* row, QQuickItem* flick) { return row->mapToItem(flick, QPointF(0, 0)).y(); }

// The row whose top is nearest `y` on the transcript's screen.
QQuickItem* rowShownNear(mgui::TranscriptRowStack* stack, QQuickItem* flick, double y) {
    QQuickItem* best = nullptr;
    for (auto* row : stack->childItems())
        if (row->isVisible() && row->objectName().startsWith(QStringLiteral("transcript-row-")) &&
            (!best || std::abs(shownAt(row, flick) - y) < std::abs(shownAt(best, flick) - y)))
            best = row;
    return best;
}

// The view at rest near the top, an earlier page comes in above and is held there for a while;
// a row between the one that was first and the viewport's top then takes another height (as a
// row built over its estimate does): the rows in view stay where the person saw them, wherever
// the view stood when the page was asked for.
TEST_F(TranscriptCardsTest, RowsInViewStayPutAsAnEarlierPageComesInAndTheRowsAboveThemChange) {
    Shown shown;
    ASSERT_NO_FATAL_FAILURE(openLongChat(shown));
    auto [window, view, model, flick, stack] = shown;
    for (const double at : {300.0, 520.0}) {
        SCOPED_TRACE(at);
        const int before = model->count();
        const auto firstId = model->rows().front().entry.rowId();
        flick->setProperty("contentY", at);
        ASSERT_TRUE(mgkit::testing::spinUntil([&] { return model->count() > before; }, 10s));
        auto* seen = rowShownNear(stack, flick, flick->height() / 3);
        ASSERT_NE(seen, nullptr);
        const double stood = shownAt(seen, flick);
        // A row under the one that was first, wholly above the viewport.
        QQuickItem* above = nullptr;
        for (int i = model->indexOfRow(QString::fromStdString(firstId)) + 1; i < model->count(); ++i) {
            auto* row = stack->itemAt(i);
            if (!row || shownAt(row, flick) + row->height() > -1) break;
            above = row;
        }
        ASSERT_NE(above, nullptr) << "no row between the first and the viewport";
        ASSERT_TRUE(model->scrollState().earlierAnchorId) << "the page's hold ended before the row changed";
        above->setHeight(above->height() + 40);
        mgkit::testing::spinFor(150ms);
        EXPECT_NEAR(shownAt(seen, flick), stood, 1) << "while the page is held";
        mgkit::testing::spinUntil([&] { return !model->scrollState().earlierAnchorId && !model->scrollState().isSettling; }, 10s);
        mgkit::testing::spinFor(300ms);
        EXPECT_NEAR(shownAt(seen, flick), stood, 1) << "once the hold ended";
        flick->setProperty("contentY", flick->property("contentY").toDouble() + 3 * flick->height());
        mgkit::testing::spinFor(300ms);
    }
}

// A fling up past where an earlier page is asked for: the page comes in above while the fling
// runs, and the fling goes on into it (a write to the view's place ended it where the page came),
// the rows on screen moving only as the fling moves them; once it stops they stand still.
TEST_F(TranscriptCardsTest, AFlingGoesOnIntoAnEarlierPageThatComesInAboveIt) {
    Shown shown;
    ASSERT_NO_FATAL_FAILURE(openLongChatAt(shown, 1700));
    auto [window, view, model, flick, stack] = shown;
    const int before = model->count();
    ASSERT_EQ(before, 30);
    // The row followed is one on screen: once the fling has taken it out of the viewport (where
    // it may be parked, let go of by the stack), another is.
    QPointer<QQuickItem> seen = rowShownNear(stack, flick, 0);
    ASSERT_NE(seen, nullptr);
    const auto inStack = [&] { return seen && seen->parentItem() == stack; };
    double last = shownAt(seen, flick), travel = 0, maxStep = 0, beforePage = 0;
    qint64 stepMs = 0;
    QElapsedTimer step;
    step.start();
    bool came = false;
    QMetaObject::invokeMethod(flick, "flick", Q_ARG(qreal, 0), Q_ARG(qreal, 2500));
    ASSERT_TRUE(mgkit::testing::spinUntil([&] {
        if (inStack()) {
            const double y = shownAt(seen, flick);
            if (std::abs(y - last) > maxStep) {
                maxStep = std::abs(y - last);
                stepMs = step.elapsed();
            }
            travel += y - last;
            last = y;
        }
        step.restart();
        if (!inStack() || last + seen->height() <= 0 || last >= flick->height()) {
            seen = rowShownNear(stack, flick, flick->height() / 2);
            if (seen) last = shownAt(seen, flick);
        }
        if (!came && model->count() > before) {
            came = true;
            beforePage = travel;
        }
        return !flick->property("moving").toBool();
    }, 20s));
    ASSERT_TRUE(came) << "no page came in during the fling";
    // A page is about thirty rows, thousands of pixels: a row jumping by it is not the fling.
    EXPECT_LT(maxStep, 800) << "a row on screen jumped, in " << stepMs << " ms";
    EXPECT_GT(travel - beforePage, 300) << "the fling ended where the page came in";
    ASSERT_TRUE(inStack());
    const double stopped = shownAt(seen, flick);
    mgkit::testing::spinFor(600ms);
    EXPECT_NEAR(shownAt(seen, flick), stopped, 1) << "the rows moved once the fling stopped";
}

// Rows above changing while the person's fling runs into the top: the view follows them and aims
// the fling on, but at the top there is nowhere to go and no motion starts again. The model
// hears that the scroll ended: told nothing, it counted the person as still scrolling, and
// nothing pinned the view to the end after that, a jump to the latest row neither.
TEST_F(TranscriptCardsTest, AFollowThatLeavesNoMotionEndsThePersonsScroll) {
    Shown shown;
    ASSERT_NO_FATAL_FAILURE(openLongChatAt(shown, 1500));
    auto [window, view, model, flick, stack] = shown;
    QMetaObject::invokeMethod(flick, "flick", Q_ARG(qreal, 0), Q_ARG(qreal, 2000));
    ASSERT_TRUE(mgkit::testing::spinUntil([&] { return flick->property("verticalVelocity").toDouble() != 0; }, 5s));
    ASSERT_TRUE(model->scrollState().isUserScrolling);
    // Rows above shrank by more than the view stands from the top.
    const double dy = -flick->property("contentY").toDouble() - 500;
    QMetaObject::invokeMethod(view, "keepRowsInView", Q_ARG(QVariant, dy));
    EXPECT_EQ(flick->property("contentY").toDouble(), 0);
    EXPECT_FALSE(flick->property("flicking").toBool());
    EXPECT_TRUE(mgkit::testing::spinUntil([&] { return !model->scrollState().isUserScrolling; }, 2s))
        << "the model still counts the person as scrolling";
    model->jumpToLatest();
    EXPECT_TRUE(mgkit::testing::spinUntil([&] { return model->isPinnedToBottom(); }, 2s));
}

// Rows above taking their heights frame after frame while a slow fling dies away: each follow
// aims the fling on at the speed it has. Aimed at a crawl, Qt's flick travels under a pixel and
// never ends, and the view counted as moving for good with nothing moving.
TEST_F(TranscriptCardsTest, AFlingDyingAwayWhileRowsAboveGrowComesToRest) {
    Shown shown;
    ASSERT_NO_FATAL_FAILURE(openLongChatAt(shown, 1500));
    auto [window, view, model, flick, stack] = shown;
    QObject following;
    int frames = 0;
    QObject::connect(window, &QQuickWindow::frameSwapped, &following, [&] {
        if (++frames > 90 || !flick->property("flicking").toBool()) return;
        QMetaObject::invokeMethod(view, "keepRowsInView", Q_ARG(QVariant, 1.0));
    }, Qt::QueuedConnection);
    QMetaObject::invokeMethod(flick, "flick", Q_ARG(qreal, 0), Q_ARG(qreal, 500));
    ASSERT_TRUE(flick->property("flicking").toBool());
    EXPECT_TRUE(mgkit::testing::spinUntil([&] { return !flick->property("moving").toBool(); }, 5s))
        << "still flicking at " << flick->property("verticalVelocity").toDouble() << " px/s after " << frames << " frames";
    EXPECT_TRUE(mgkit::testing::spinUntil([&] { return !model->scrollState().isUserScrolling; }, 2s));
}

// The model parks a row the viewport still meets (it judged from the place the view reported a
// frame ago, before a fast scroll brought the row in): the row keeps its content in every frame
// until it leaves the viewport, and is parked then.
TEST_F(TranscriptCardsTest, ARowItsStateParksWhileInViewStaysWholeUntilItLeaves) {
    Shown shown;
    ASSERT_NO_FATAL_FAILURE(openLongChatAt(shown, 1500));
    auto [window, view, model, flick, stack] = shown;
    auto* row = rowShownNear(stack, flick, flick->height() / 2);
    ASSERT_NE(row, nullptr);
    const QString id = row->objectName();
    auto* state = row->property("rowState").value<mgkit::TranscriptRowState*>();
    ASSERT_NE(state, nullptr);
    // Every frame, read as it is taken for drawing: the row at the viewport's middle has content.
    std::atomic<int> frames{0}, blank{0};
    QObject reading;
    QObject::connect(window, &QQuickWindow::beforeSynchronizing, &reading, [&] {
        ++frames;
        for (auto* r : stack->childItems()) {
            const double top = r->mapToItem(flick, QPointF(0, 0)).y();
            if (r->isVisible() && top <= flick->height() / 2 && top + r->height() > flick->height() / 2 &&
                (r->property("parked").toBool() || r->property("natural").toDouble() <= 0))
                ++blank;
        }
    }, Qt::DirectConnection);
    state->set(true, row->height(), -1, state->mediaReach());
    EXPECT_GT(row->property("natural").toDouble(), 0) << "the row let its content go in view";
    // At rest the window draws only when asked.
    for (int i = 0; i < 5; ++i) {
        const int from = frames;
        window->update();
        ASSERT_TRUE(mgkit::testing::spinUntil([&] { return frames > from; }, 5s));
    }
    EXPECT_EQ(blank, 0) << "frames drew the row in view blank";
    // Scrolled away, it parks as its state says (unless the model, told the new place, keeps it).
    flick->setProperty("contentY", 1500 + 3 * flick->height());
    const auto built = [&] {
        for (auto* r : stack->childItems())
            if (r->objectName() == id) return true;
        return false;
    };
    EXPECT_TRUE(mgkit::testing::spinUntil([&] { return !built() || !state->isParked(); }, 5s)) << "the row stayed built out of view";
    QObject::disconnect(window, nullptr, &reading, nullptr);
}

} // namespace
} // namespace mgdesktop::testing
