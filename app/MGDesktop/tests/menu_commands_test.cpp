// The File menu's "New Free Chat": enabled while a host is connected, and it asks the main window
// for the new-free-chat sheet.
#include <QKeySequence>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

#include <gtest/gtest.h>

#include "MGDesktop/App/AppModel.hpp"
#include "MGDesktop/Chats/FreeChatsModel.hpp"
#include "MGUI/Controls/AppShortcut.hpp"
#include "mg_crypto/keys.hpp"
#include "view_support.hpp"

namespace mgdesktop::testing {
namespace {

TEST(NewFreeChat, FollowsTheHostsConnectionsAndAsksForTheSheet) {
    QTemporaryDir dir;
    AppModel app(unstartedEnvironment(dir));
    auto* sheets = app.freeChats();
    ASSERT_NE(sheets, nullptr);
    QSignalSpy sheetChanged(sheets, &FreeChatsModel::sheetChanged);

    // No host at all: disabled, and the command does nothing.
    EXPECT_FALSE(app.canStartFreeChat());
    app.newFreeChat();
    EXPECT_FALSE(sheets->sheet());
    EXPECT_EQ(sheets->sheetKind(), "");

    auto host = [&](const char* id) {
        mgkit::HostRecord r;
        r.id = id;
        r.name = id;
        r.endpoints = {QUrl("ws://127.0.0.1:1")};
        return app.hosts()->add(r, false, false);
    };
    auto* a = host("a");
    auto* b = host("b");
    a->restore(mgkit::HostSnapshot{}, mgkit::ConnectionState::disconnected("The host is unreachable."));
    b->restore(mgkit::HostSnapshot{}, mgkit::ConnectionState::connecting());
    EXPECT_FALSE(app.canStartFreeChat());
    EXPECT_TRUE(freeChatHosts(app).empty());

    // One host connecting is enough, and the property's change is announced for the menu.
    QSignalSpy routeChanged(&app, &AppModel::routeChanged);
    b->restore(mgkit::HostSnapshot{}, mgkit::ConnectionState::connected());
    EXPECT_GT(routeChanged.count(), 0);
    EXPECT_TRUE(app.canStartFreeChat());
    a->restore(mgkit::HostSnapshot{}, mgkit::ConnectionState::connected());
    ASSERT_EQ(freeChatHosts(app).size(), 2u);
    EXPECT_EQ(freeChatHosts(app)[0], a); // the directory's order
    EXPECT_EQ(freeChatHosts(app)[1], b);

    // The command asks for the sheet; the window's content stays where it was.
    const auto route = app.detailRoute();
    app.newFreeChat();
    ASSERT_TRUE(sheets->sheet());
    EXPECT_EQ(sheets->sheet()->kind, FreeChatSheet::Kind::newChat);
    EXPECT_EQ(sheets->sheetKind(), "newChat");
    EXPECT_EQ(app.detailRoute(), route);
    // Asking again while it shows changes nothing; dismissing clears it.
    app.newFreeChat();
    EXPECT_EQ(sheetChanged.count(), 1);
    sheets->clearSheet();
    EXPECT_FALSE(sheets->sheet());
    EXPECT_EQ(sheetChanged.count(), 2);

    sheets->setSheet(FreeChatSheet::moveSheet({"a", "s1"}));
    EXPECT_EQ(sheets->sheetKind(), "move");
    sheets->clearSheet();

    // Every host gone again: disabled.
    a->restore(mgkit::HostSnapshot{}, mgkit::ConnectionState::disconnected("Gone."));
    b->restore(mgkit::HostSnapshot{}, mgkit::ConnectionState::disconnected("Gone."));
    EXPECT_FALSE(app.canStartFreeChat());
    app.newFreeChat();
    EXPECT_FALSE(sheets->sheet());
}

// The menu item on the main window, with the sandboxed daemon as the local host.
TEST_F(ViewFixture, TheNewFreeChatItemPresentsTheFreeChatSheetAndItsDismissalClearsIt) {
    ASSERT_NE(localHost(), nullptr);
    ASSERT_NE(load(mainWindowUrl()), nullptr);
    auto* item = find("menu-new-free-chat");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->property("text").toString(), "New Free Chat");
    EXPECT_TRUE(spinUntil([&] { return item->property("enabled").toBool(); }));
    auto* sheet = find("new-free-chat-sheet");
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(sheet->property("visible").toBool());

    QMetaObject::invokeMethod(item, "trigger");
    EXPECT_EQ(app_->freeChats()->sheetKind(), "newChat");
    EXPECT_TRUE(spinUntil([&] { return sheet->property("visible").toBool(); }, 5s));
    EXPECT_EQ(sheet->property("title").toString(), "New Free Chat");
    // The detail behind it is still the empty state.
    EXPECT_NE(find("empty-workspace"), nullptr);

    QMetaObject::invokeMethod(sheet, "close");
    EXPECT_TRUE(spinUntil([&] { return !app_->freeChats()->sheet().has_value(); }, 5s));
    EXPECT_FALSE(sheet->property("visible").toBool());

    // An error of the free chats shows in its alert until dismissed.
    auto* alert = find("free-chats-error-alert");
    ASSERT_NE(alert, nullptr);
    app_->freeChats()->setActionError("The connection closed.");
    EXPECT_TRUE(spinUntil([&] { return alert->property("visible").toBool(); }, 5s));
    QMetaObject::invokeMethod(alert, "close");
    EXPECT_TRUE(spinUntil([&] { return app_->freeChats()->actionError().isEmpty(); }, 5s));
}

// The File and Go menus take their titles and keys from the shortcut table, show the keys
// beside the titles, and a section's command opens it as its button does.
TEST_F(ViewFixture, TheMenusTakeTheirKeysFromTheShortcutTable) {
    ASSERT_NE(load(mainWindowUrl()), nullptr);
    const std::pair<const char*, const char*> commands[] = {
        {"menu-new-chat", "newChat"}, {"menu-new-terminal", "newTerminal"}, {"menu-new-free-chat", "newFreeChat"},
        {"menu-back", "back"},        {"menu-forward", "forward"},          {"menu-chats", "chats"},
        {"menu-schedules", "schedules"}, {"menu-inbox", "inbox"},          {"menu-friends", "friends"}};
    for (const auto& [name, shortcut] : commands) {
        auto* action = find(name);
        ASSERT_NE(action, nullptr) << name;
        const auto entry = mgui::AppShortcut::named(shortcut);
        ASSERT_TRUE(entry) << shortcut;
        EXPECT_EQ(action->property("text").toString(), entry->title) << name;
        EXPECT_EQ(action->property("shortcut").value<QKeySequence>(), entry->sequence()) << name;
    }
    EXPECT_EQ(find("menu-new-terminal")->property("shortcut").value<QKeySequence>().toString(QKeySequence::PortableText), "Ctrl+Shift+T");

    // Opened, each menu shows an entry's keys at its right edge, after its title.
    for (const auto& [name, shortcut] : commands) {
        SCOPED_TRACE(name);
        auto* action = find(name);
        auto* menu = action->parent();
        ASSERT_TRUE(menu && menu->inherits("QQuickMenu"));
        QMetaObject::invokeMethod(menu, "open");
        QQuickItem* entry = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            for (int i = 0; i < menu->property("count").toInt() && !entry; ++i) {
                QQuickItem* at = nullptr;
                QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, at), Q_ARG(int, i));
                if (at && at->property("action").value<QObject*>() == action) entry = at;
            }
            return entry && entry->isVisible() && entry->width() > 0;
        }, 5s));
        auto* keys = qobject_cast<QQuickItem*>(findItemNamed(entry, "menu-item-keys"));
        auto* title = qobject_cast<QQuickItem*>(findItemNamed(entry, "menu-item-title"));
        ASSERT_NE(keys, nullptr);
        ASSERT_NE(title, nullptr);
        EXPECT_TRUE(keys->isVisible());
        EXPECT_EQ(keys->property("text").toString(), mgui::AppShortcut::named(shortcut)->symbols());
        EXPECT_EQ(title->property("text").toString(), mgui::AppShortcut::named(shortcut)->title);
        EXPECT_GT(keys->mapToItem(entry, QPointF(keys->width(), 0)).x(), entry->width() - 40);
        EXPECT_GT(keys->mapToItem(entry, QPointF(0, 0)).x(), title->mapToItem(entry, QPointF(title->implicitWidth(), 0)).x());
        saveShot(entry->window(), QString("menu-") + name + ".png");
        QMetaObject::invokeMethod(menu, "close");
    }
    QMetaObject::invokeMethod(find("menu-schedules"), "trigger");
    EXPECT_TRUE(app_->showsSchedules());
    QMetaObject::invokeMethod(find("menu-schedules"), "trigger");
    EXPECT_TRUE(app_->showsSchedules());
    QMetaObject::invokeMethod(find("menu-inbox"), "trigger");
    EXPECT_TRUE(app_->showsInbox());
}

// The menu bar's titles, in their order.
std::vector<QQuickItem*> menuBarTitlesOf(QObject* bar) {
    std::vector<QQuickItem*> titles;
    for (int i = 0; bar && i < bar->property("count").toInt(); ++i) {
        QQuickItem* at = nullptr;
        QMetaObject::invokeMethod(bar, "itemAt", Q_RETURN_ARG(QQuickItem*, at), Q_ARG(int, i));
        if (at) titles.push_back(at);
    }
    return titles;
}

// A person's click on a menu bar title: the pointer comes onto it, then presses.
void clickMenuBarTitle(QQuickItem* title) {
    const auto at = title->mapToScene(QPointF(title->width() / 2, title->height() / 2)).toPoint();
    QTest::mouseMove(title->window(), at);
    QTest::mouseClick(title->window(), Qt::LeftButton, {}, at);
}

// Each menu of the menu bar, opened for the first time since the start by a click on its title,
// draws every entry's title whole in its first frame, the disabled ones among them.
TEST_F(ViewFixture, EveryMenuOfTheMenuBarShowsItsEntriesWholeAtItsFirstOpening) {
    auto* window = qobject_cast<QQuickWindow*>(load(mainWindowUrl()));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const auto titles = menuBarTitlesOf(find("menu-bar"));
    ASSERT_GE(titles.size(), 2u);
    bool disabledSeen = false;
    for (auto* title : titles) {
        SCOPED_TRACE(title->property("text").toString().toStdString());
        auto* menu = title->property("menu").value<QObject*>();
        ASSERT_NE(menu, nullptr);
        // What the first frame that draws the menu shows of its entries.
        QStringList cut;
        bool drawn = false;
        const auto frames = QObject::connect(window, &QQuickWindow::frameSwapped, [&] {
            if (drawn || !menu->property("visible").toBool()) return;
            drawn = true;
            for (int i = 0; i < menu->property("count").toInt(); ++i) {
                QQuickItem* at = nullptr;
                QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, at), Q_ARG(int, i));
                auto* words = at ? qobject_cast<QQuickItem*>(findItemNamed(at, "menu-item-title")) : nullptr;
                if (!words || !at->isVisible()) continue;
                disabledSeen = disabledSeen || !at->isEnabled();
                const auto text = words->property("text").toString() + (at->isEnabled() ? "" : " (disabled)");
                if (words->property("truncated").toBool())
                    cut << QStringLiteral("%1: %2 of %3").arg(text).arg(words->width()).arg(words->implicitWidth());
                auto* keys = qobject_cast<QQuickItem*>(findItemNamed(at, "menu-item-keys"));
                if (keys && keys->isVisible() && keys->mapToItem(at, QPointF(keys->width(), 0)).x() > at->width())
                    cut << text + ": its keys past the edge";
            }
        });
        clickMenuBarTitle(title);
        const bool opened = spinUntil([&] { return drawn; }, 5s);
        QObject::disconnect(frames);
        ASSERT_TRUE(opened);
        EXPECT_TRUE(cut.isEmpty()) << cut.join("; ").toStdString();
        QTest::keyClick(window, Qt::Key_Escape);
        ASSERT_TRUE(spinUntil([&] { return !menu->property("visible").toBool(); }, 5s));
    }
    // With no tab to open, the new chat and terminal entries are disabled.
    EXPECT_TRUE(disabledSeen);
}

// A menu closed with Escape lets go of its title: the title is no longer lit, a click on it opens
// the menu again at once, and the pointer passing over another title opens nothing.
TEST_F(ViewFixture, AMenuClosedWithEscapeOpensAgainAtOneClick) {
    auto* window = qobject_cast<QQuickWindow*>(load(mainWindowUrl()));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const auto titles = menuBarTitlesOf(find("menu-bar"));
    ASSERT_GE(titles.size(), 2u);
    auto* file = titles[0];
    auto* go = titles[1];
    auto* fileMenu = file->property("menu").value<QObject*>();
    auto* goMenu = go->property("menu").value<QObject*>();
    auto shown = [](QObject* menu) { return menu->property("visible").toBool(); };

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        clickMenuBarTitle(file);
        ASSERT_TRUE(spinUntil([&] { return shown(fileMenu); }, 5s));
        EXPECT_TRUE(file->property("highlighted").toBool());
        QTest::keyClick(window, Qt::Key_Escape);
        ASSERT_TRUE(spinUntil([&] { return !shown(fileMenu) && !file->property("highlighted").toBool(); }, 5s));
        // Still under the pointer, and no other title lit.
        EXPECT_FALSE(go->property("highlighted").toBool());
    }

    // One click opens it, and one more on its title closes it.
    clickMenuBarTitle(file);
    EXPECT_TRUE(spinUntil([&] { return shown(fileMenu); }, 5s));
    clickMenuBarTitle(file);
    EXPECT_TRUE(spinUntil([&] { return !shown(fileMenu); }, 5s));

    // Escaped, then the pointer over the next title: nothing opens until it is clicked.
    clickMenuBarTitle(file);
    ASSERT_TRUE(spinUntil([&] { return shown(fileMenu); }, 5s));
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return !shown(fileMenu); }, 5s));
    const auto overGo = go->mapToScene(QPointF(go->width() / 2, go->height() / 2)).toPoint();
    QTest::mouseMove(window, overGo);
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown(goMenu));
    QTest::mouseClick(window, Qt::LeftButton, {}, overGo);
    EXPECT_TRUE(spinUntil([&] { return shown(goMenu); }, 5s));
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(spinUntil([&] { return !shown(goMenu) && !go->property("highlighted").toBool(); }, 5s));
}

} // namespace
} // namespace mgdesktop::testing
