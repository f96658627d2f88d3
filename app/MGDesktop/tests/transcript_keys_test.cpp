// Where the keys go once a popover of the transcript closes: a chat's preview of a sent prompt's
// fork context and the media viewer. Closed with Escape or by a click beside it, each gives the
// keys back to the chat's composer, as the composer's own popovers do: the next key is typed
// there, and Space opens nothing again.
#include <functional>

#include <QClipboard>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "MGKit/Chat/ComposerModel.hpp"
#include "app_fixture.hpp"
#include "client_support.hpp"
#include "transcript_support.hpp"
#include "view_support.hpp"

namespace mgdesktop::testing {
namespace {

using namespace std::chrono_literals;
using mgkit::testing::chunk;
using mgkit::testing::item;
using mgkit::testing::spinUntil;
using mgkit::testing::turnEnded;

class TranscriptKeys : public AppFixture {
protected:
    void SetUp() override {
        std::vector<mgkit::JournalItem> items{
            item(1, R"({"kind":"userPrompt","content":[{"type":"text","text":"Carry on from the old chat"},
                     {"type":"fork","fork":{"sourceSessionId":"old","sourceTitle":"Old chat",
                      "messages":[{"role":"user","text":"Look at this","attachments":[]}]}}]})"),
            chunk(2, "The tests pass now."),
            turnEnded(3),
            item(4, R"({"kind":"permission","promptId":"p1","request":{"toolCall":{"toolCallId":"w1","title":"Run tests",
                     "kind":"execute","rawInput":{"command":"make test"}},"options":[{"optionId":"o1","name":"Allow","kind":"allow_once"}]}})"),
        };
        for (auto& i : items) i.sessionId = "S";
        snapshot_.journals["S"] = std::move(items);
        apply();
        engine_ = std::make_unique<QQmlApplicationEngine>();
        prepareEngine(*engine_);
        engine_->setInitialProperties({{"host", QVariant::fromValue(host_)}});
        engine_->loadData(R"(
            import QtQuick
            import QtQuick.Controls
            import MossyGecko.UI
            ApplicationWindow {
                id: win
                required property HostModel host
                width: 1000; height: 760; visible: true
                ChatView {
                    anchors.fill: parent
                    host: win.host
                    sessionId: "S"
                    routes: ({ openChat: function(id) {}, openTerminal: function(id) {}, openTarget: function(kind, id) {} })
                }
            })");
        ASSERT_FALSE(engine_->rootObjects().isEmpty());
        window_ = qobject_cast<QQuickWindow*>(engine_->rootObjects().constFirst());
        ASSERT_NE(window_, nullptr);
        window_->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_));
        composer_ = find("composer-view")->property("composer").value<mgkit::ComposerModel*>();
        field_ = qobject_cast<QQuickItem*>(awaitItem("composer-field"));
        ASSERT_TRUE(composer_ && field_);
        for (auto name : {"fork-preview-button", "permission-command", "assistant-message"})
            ASSERT_TRUE(spinUntil([&] { return shown(name) != nullptr; }, 10s)) << name;
    }
    void TearDown() override { engine_.reset(); }
    QObject* find(const QString& name) const { return findItemNamed(window_->contentItem(), name); }
    QObject* awaitItem(const QString& name) {
        QObject* found = nullptr;
        spinUntil([&] { return (found = find(name)) != nullptr; }, 10s);
        return found;
    }
    // The item of that name that shows, with a size and a place in the window.
    QQuickItem* shown(const QString& name) const {
        auto* i = qobject_cast<QQuickItem*>(find(name));
        return i && i->isVisible() && i->width() > 0 && i->mapToScene(QPointF(0, 0)).y() > 0 ? i : nullptr;
    }
    std::unique_ptr<QQmlApplicationEngine> engine_;
    QQuickWindow* window_ = nullptr;
    mgkit::ComposerModel* composer_ = nullptr;
    QQuickItem* field_ = nullptr;
};

const char* focusedName(QQuickWindow* w) {
    static std::string name;
    auto* f = w->activeFocusItem();
    name = f ? std::string(f->metaObject()->className()) + " " + f->objectName().toStdString() : "nothing";
    return name.c_str();
}

TEST_F(TranscriptKeys, TheForkPreviewOfASentPromptGivesTheKeysBackToTheComposer) {
    enum class Close { escape, clickBeside };
    struct Case {
        const char* opener;
        Qt::MouseButton button;
        const char* popup;
        Close close;
    };
    const Case cases[] = {
        {"fork-preview-button", Qt::LeftButton, "fork-preview", Close::escape},
        {"fork-preview-button", Qt::LeftButton, "fork-preview", Close::clickBeside},
        // A right click on text gives the keys to the text; its menu gives them back, and opens
        // where the click was.
        {"user-message-text", Qt::RightButton, "selection-menu", Close::escape},
        {"user-message-text", Qt::RightButton, "selection-menu", Close::clickBeside},
        {"permission-command", Qt::RightButton, "permission-command-menu", Close::escape},
        {"permission-command", Qt::RightButton, "permission-command-menu", Close::clickBeside},
    };
    QString expected;
    int n = 0;
    for (const auto& c : cases) {
        const auto label = std::string(c.opener) + " " + std::to_string(n++);
        // The person was writing in the composer.
        field_->forceActiveFocus();
        ASSERT_TRUE(spinUntil([&] { return field_->hasActiveFocus(); }, 5s)) << label;
        QQuickItem* opener = nullptr;
        ASSERT_TRUE(spinUntil([&] { return (opener = shown(c.opener)) != nullptr; }, 10s)) << label;
        const QPoint at = opener->mapToScene(QPointF(std::min(opener->width() / 2, 30.0), opener->height() / 2)).toPoint();
        QTest::mouseClick(window_, c.button, {}, at);
        // A reply's menu is its fork menu or its text's selection menu, whichever took the click.
        QStringList names{QString::fromLatin1(c.popup)};
        if (names.front().isEmpty()) names = {QStringLiteral("fork-menu"), QStringLiteral("selection-menu")};
        QObject* popup = nullptr;
        const auto open = [&] {
            // Every text has a selection menu of its own: the one that opened.
            for (const auto& name : names) {
                auto named = window_->contentItem()->findChildren<QObject*>(name);
                named << find(name);
                for (auto* p : named)
                    if (p && p->property("opened").toBool()) popup = p;
            }
            return popup != nullptr;
        };
        ASSERT_TRUE(spinUntil(open, 10s)) << label << ": nothing opened";
        // A menu opens at the click, beside the point the test clicks to close it.
        if (c.button == Qt::RightButton) {
            const auto* item = qobject_cast<QQuickItem*>(popup->property("contentItem").value<QObject*>());
            ASSERT_NE(item, nullptr) << label;
            const QRectF drawn(item->mapToScene(QPointF(0, 0)), item->size());
            EXPECT_LT((drawn.topLeft() - QPointF(at)).manhattanLength(), 40) << label << ": opened at " << drawn.x() << "," << drawn.y();
        }
        saveShot(window_, QString::fromStdString(label).replace(' ', '-') + ".png");
        if (c.close == Close::escape) {
            QTest::keyClick(window_, Qt::Key_Escape);
        } else {
            // Beside the transcript's rows, where nothing takes the keys.
            QTest::mouseClick(window_, Qt::LeftButton, {}, QPoint(8, 8));
        }
        ASSERT_TRUE(spinUntil([&] { return !popup->property("visible").toBool(); }, 10s)) << label << ": stays open";
        EXPECT_TRUE(field_->hasActiveFocus()) << label << ": the keys went to " << focusedName(window_);
        QTest::keyClick(window_, 'd');
        QTest::keyClick(window_, Qt::Key_Space);
        expected += QStringLiteral("d ");
        EXPECT_EQ(composer_->text(), expected) << label;
        EXPECT_FALSE(popup->property("visible").toBool()) << label << ": Space opened it again";
    }
}

// A selection made with the mouse gives the text the keys, for its copy. Once the gesture is
// over (Ctrl+C, Escape, or a reply to it cancelled in its sheet) they go back to the composer,
// where the person was writing: the next letters land there. In a prompt's text, and (copy and
// Escape) across a reply's blocks.
TEST_F(TranscriptKeys, AMouseSelectionGivesTheKeysBackOnceItsGestureIsOver) {
    enum class End { copy, escape, replyCancelled, replyEscaped };
    const std::pair<End, const char*> ends[] = {
        {End::copy, "copy"}, {End::escape, "escape"}, {End::replyCancelled, "reply cancelled"}, {End::replyEscaped, "reply escaped"}};
    QString expected;
    for (const char* text : {"user-message-text", "assistant-message"})
        for (const auto& [end, endName] : ends) {
            // A reply's right click may open its fork menu: its reply is the prompt text's case.
            if (std::string(text) == "assistant-message" && end != End::copy && end != End::escape) continue;
            const auto label = std::string(text) + ", " + endName;
            field_->forceActiveFocus();
            ASSERT_TRUE(spinUntil([&] { return field_->hasActiveFocus(); }, 5s)) << label;
            QQuickItem* row = nullptr;
            ASSERT_TRUE(spinUntil([&] { return (row = shown(text)) != nullptr; }, 10s)) << label;
            // The selectable text itself: the row's, or the first of a reply's blocks.
            std::function<QQuickItem*(QQuickItem*)> selectable = [&](QQuickItem* i) -> QQuickItem* {
                if (i->property("chosenText").isValid() && i->isVisible() && i->width() > 0) return i;
                for (auto* c : i->childItems())
                    if (auto* found = selectable(c)) return found;
                return nullptr;
            };
            auto* item = selectable(row);
            ASSERT_NE(item, nullptr) << label;
            const double y = item->height() / 2;
            const QPoint from = item->mapToScene(QPointF(2, y)).toPoint();
            const QPoint to = item->mapToScene(QPointF(std::min(item->width() - 2, 110.0), y)).toPoint();
            QTest::mousePress(window_, Qt::LeftButton, {}, from);
            for (int i = 1; i <= 6; ++i) QTest::mouseMove(window_, from + (to - from) * i / 6);
            QTest::mouseRelease(window_, Qt::LeftButton, {}, to);
            ASSERT_FALSE(field_->hasActiveFocus()) << label << ": the selection holds the keys for its copy";
            switch (end) {
            case End::copy:
                QGuiApplication::clipboard()->clear();
                QTest::keyClick(window_, Qt::Key_C, Qt::ControlModifier);
                EXPECT_FALSE(QGuiApplication::clipboard()->text().isEmpty()) << label << ": nothing copied";
                break;
            case End::escape: QTest::keyClick(window_, Qt::Key_Escape); break;
            case End::replyCancelled:
            case End::replyEscaped: {
                QTest::mouseClick(window_, Qt::RightButton, {}, from + (to - from) / 2);
                QObject* menu = nullptr;
                ASSERT_TRUE(spinUntil([&] {
                    auto named = window_->contentItem()->findChildren<QObject*>("selection-menu");
                    named << find("selection-menu");
                    for (auto* p : named)
                        if (p && p->property("opened").toBool()) menu = p;
                    return menu != nullptr;
                }, 10s)) << label << ": no menu";
                auto* reply = qobject_cast<QQuickItem*>(
                    findItemNamed(qobject_cast<QQuickItem*>(menu->property("contentItem").value<QObject*>()), "selection-reply"));
                ASSERT_NE(reply, nullptr) << label;
                ASSERT_TRUE(spinUntil([&] { return reply->isVisible() && reply->property("enabled").toBool(); }, 5s))
                    << label << ": nothing to reply to";
                // As a click on the entry does, wherever the menu was placed.
                QMetaObject::invokeMethod(reply, "triggered");
                auto* sheet = awaitItem("reply-sheet");
                ASSERT_TRUE(sheet && spinUntil([&] { return sheet->property("opened").toBool(); }, 10s)) << label << ": no sheet";
                if (end == End::replyCancelled) QMetaObject::invokeMethod(find("reply-cancel"), "clicked");
                else QTest::keyClick(window_, Qt::Key_Escape);
                ASSERT_TRUE(spinUntil([&] { return !sheet->property("visible").toBool(); }, 10s)) << label << ": the sheet stays";
                break;
            }
            }
            EXPECT_TRUE(spinUntil([&] { return field_->hasActiveFocus(); }, 5s)) << label << ": the keys went to " << focusedName(window_);
            QTest::keyClick(window_, 'q');
            QTest::keyClick(window_, 'w');
            expected += QStringLiteral("qw");
            EXPECT_EQ(composer_->text().toStdString(), expected.toStdString()) << label;
        }
}

// The media viewer, opened by a click on a reply's picture, gives the keys back to the composer
// when Escape closes it.
TEST(TranscriptMediaKeys, TheMediaViewerGivesTheKeysBackToTheComposer) {
    QQmlApplicationEngine engine;
    prepareEngine(engine);
    engine.loadData(R"(
        import QtQuick
        import QtQuick.Controls
        import MossyGecko.UI
        import MossyGecko.Desktop
        ApplicationWindow {
            width: 1000; height: 760; visible: true
            MediaSample { id: sample }
            ChatView {
                anchors.fill: parent
                host: sample.host
                sessionId: sample.sessionId
                routes: ({ openChat: function(id) {}, openTerminal: function(id) {}, openTarget: function(kind, id) {} })
            }
        })");
    ASSERT_FALSE(engine.rootObjects().isEmpty());
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    ASSERT_NE(window, nullptr);
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    const auto find = [&](const char* name) { return findItemNamed(window->contentItem(), QString::fromLatin1(name)); };
    QQuickItem* field = nullptr;
    QQuickItem* picture = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        field = qobject_cast<QQuickItem*>(find("composer-field"));
        picture = qobject_cast<QQuickItem*>(find("attachment-image"));
        return field && picture && picture->isVisible() && picture->width() > 0;
    }, 20s)) << "the reply's picture";
    auto* composer = find("composer-view")->property("composer").value<mgkit::ComposerModel*>();
    ASSERT_NE(composer, nullptr);
    field->forceActiveFocus();
    ASSERT_TRUE(spinUntil([&] { return field->hasActiveFocus(); }, 5s));
    clickAt(picture);
    QObject* viewer = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (viewer = find("media-viewer")) && viewer->property("opened").toBool(); }, 10s));
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return !find("media-viewer"); }, 10s)) << "the viewer stays";
    EXPECT_TRUE(field->hasActiveFocus()) << "the keys went to " << focusedName(window);
    QTest::keyClick(window, 'd');
    EXPECT_EQ(composer->text(), "d");
}

} // namespace
} // namespace mgdesktop::testing
