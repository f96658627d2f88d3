// A chat's typing while no view shows it, on the app's own daemon with the scripted agent: the
// person sends a prompt, types on, and leaves the chat; the agent refuses the prompt and the host
// gives it back as the chat's draft, before or after the composer's delayed save of the typing.
// Whatever the order, the prompt lands in front of the typing, in the field shown again (text and
// cursor) and in the host's draft. The save's wait runs on a clock of the test's.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "MGKit/Chat/ChatController.hpp"
#include "MGKit/Chat/ComposerDrafts.hpp"
#include "agent_support.hpp"
#include "view_support.hpp"

namespace mgdesktop::testing {
namespace {

using namespace std::chrono_literals;

// The two ways a screen stops showing a chat's composer: a workspace's other tab builds a view
// of its own and this chat's goes (its pending save runs on); a free chat's view shows the next
// chat chosen, and the app saves the draft of the one left at once.
constexpr const char* awayScreens = R"(
    import QtQuick
    import QtQuick.Controls
    import MossyGecko.UI
    ApplicationWindow {
        id: win
        width: 900; height: 500; visible: true
        required property HostModel host
        required property ComposerDrafts drafts
        property string screen: "tab"
        property string chatId: ""
        property string otherId: ""
        property bool away: false
        Loader {
            anchors.fill: parent
            active: win.screen === "tab" && !win.away && win.chatId !== ""
            sourceComponent: ComposerView { host: win.host; sessionId: win.chatId; drafts: win.drafts }
        }
        Loader {
            anchors.fill: parent
            active: win.screen === "free"
            sourceComponent: ComposerView { host: win.host; sessionId: win.away ? win.otherId : win.chatId; drafts: win.drafts }
        }
    })";

struct ComposerAway : ViewFixture {
    // The window's composers on a clock of the test's: the save's wait is passed by hand.
    mgkit::ManualClock clock;
    std::unique_ptr<mgkit::ComposerDrafts> ownDrafts = std::make_unique<mgkit::ComposerDrafts>(clock);
    mgkit::ComposerDrafts& drafts = *ownDrafts;
    QQuickWindow* window = nullptr;
    mgkit::HostModel* host = nullptr;
    std::string other; // the chat a free chat's view shows meanwhile

    // The scripted agent playing `turns`, and the screens on the local host.
    void openScreens(const std::string& turns) {
        host = localHost();
        ASSERT_NE(host, nullptr);
        ASSERT_TRUE(saveScriptedAgent(*host, std::filesystem::path(box_.path().toStdString()) / "agent.json", turns));
        other = await(host->createSession(std::nullopt, "scripted", std::nullopt)).id;
        engine_ = std::make_unique<QQmlApplicationEngine>();
        prepareEngine(*engine_);
        engine_->setInitialProperties({{"host", QVariant::fromValue(host)}, {"drafts", QVariant::fromValue(ownDrafts.get())}});
        engine_->loadData(awayScreens);
        ASSERT_FALSE(engine_->rootObjects().isEmpty());
        window = qobject_cast<QQuickWindow*>(engine_->rootObjects().constFirst());
        window->setProperty("otherId", QString::fromStdString(other));
        window->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    // The chat on that screen, its field holding the keys: its composer.
    mgkit::ComposerModel* show(const char* screen, const std::string& chatId) {
        window->setProperty("away", false);
        window->setProperty("chatId", QString::fromStdString(chatId));
        window->setProperty("screen", QString::fromLatin1(screen));
        EXPECT_TRUE(spinUntil([&] { return shownComposer() && shownComposer() == drafts.existing(chatId) && field(); }, 10s));
        if (!field()) return nullptr;
        field()->forceActiveFocus();
        EXPECT_TRUE(spinUntil([&] { return field()->hasActiveFocus(); }, 5s));
        return drafts.existing(chatId);
    }
    void TearDown() override {
        engine_.reset();
        ownDrafts.reset();
        ViewFixture::TearDown();
    }

    QQuickItem* field() const { return qobject_cast<QQuickItem*>(find("composer-field")); }
    mgkit::ComposerModel* shownComposer() const {
        auto* view = find("composer-view");
        auto* chat = view ? view->property("controller").value<mgkit::ChatController*>() : nullptr;
        return chat ? chat->composer() : nullptr;
    }
    void typeKeys(const QString& text) {
        for (QChar c : text) QTest::keyClick(window, c.toLatin1());
    }
    QString hostDraftOf(const std::string& id) const {
        const auto at = host->sessions().find(id);
        return at != host->sessions().end() && at->second.draft ? QString::fromStdString(at->second.draft->text) : QString();
    }
};

TEST_F(ComposerAway, APromptGivenBackWhileItsChatIsOffScreenLandsInFrontOfTheTyping) {
    const auto refuse = std::filesystem::path(box_.path().toStdString()) / "refuse";
    ASSERT_NO_FATAL_FAILURE(openScreens(R"({"newSession": {"waitFile": ")" + refuse.string() +
                                        R"(", "error": {"code": -32000, "message": "Authentication required"}}, "turns": []})"));

    enum class Back { atOnce, afterTheRefusal, atTheEnd };
    enum class Step { leave, save, refuse, back };
    const QString prompt = "fix the login", typing = "and the tests";
    const QString expected = prompt + "\n\n" + typing;
    constexpr int afterTheSave = -1;
    int rowsRun = 0;
    for (const char* screen : {"tab", "free"})
        for (int leave : {0, 100, 200, 400, afterTheSave})
            for (bool refusalAfterTheSave : {false, true})
                for (Back back : {Back::atOnce, Back::afterTheRefusal, Back::atTheEnd}) {
                    const bool free = std::string(screen) == "free";
                    // Times in ms after the last key; a rank orders what falls on one moment.
                    const int leaveAt = leave == afterTheSave ? 450 : leave;
                    // A free chat left saves at once; a workspace's chat saves 0.4 s after the key.
                    const int saveAt = free && leave != afterTheSave ? std::min(leave, 400) : 400;
                    struct Timed {
                        int ms, rank;
                        Step step;
                        auto operator<=>(const Timed&) const = default;
                    };
                    const Timed refusal = refusalAfterTheSave ? Timed{std::max(saveAt, leaveAt), 30, Step::refuse}
                                                              : Timed{std::max(saveAt - 1, 0), 0, Step::refuse};
                    const Timed left{leaveAt, 10, Step::leave};
                    Timed shown{2000, 90, Step::back};
                    if (back == Back::atOnce) shown = {leaveAt, 15, Step::back};
                    if (back == Back::afterTheRefusal)
                        shown = std::max(Timed{leaveAt, 15, Step::back}, Timed{refusal.ms, refusal.rank + 5, Step::back});
                    std::vector<Timed> steps{left, {saveAt, 20, Step::save}, refusal, shown};
                    std::sort(steps.begin(), steps.end());
                    const std::string name = std::string(screen) + ", leaving " +
                                             (leave == afterTheSave ? std::string("after the save") : std::to_string(leave) + " ms") +
                                             " after the key, refused " + (refusalAfterTheSave ? "after" : "before") +
                                             " the save, back " +
                                             (back == Back::atOnce ? "at once" : back == Back::afterTheRefusal ? "after the refusal" : "at the end");
                    SCOPED_TRACE(name);
                    ++rowsRun;

                    const auto chatId = await(host->createSession(std::nullopt, "scripted", std::nullopt)).id;
                    bool givenBack = false;
                    auto heard = QObject::connect(host, &mgkit::HostModel::sessionsChanged, host, [&] {
                        const auto at = host->sessions().find(chatId);
                        if (at != host->sessions().end() && at->second.draft && at->second.draft->author == "mgd") givenBack = true;
                    });
                    auto* composer = show(screen, chatId);
                    ASSERT_NE(composer, nullptr);
                    typeKeys(prompt);
                    QTest::keyClick(window, Qt::Key_Return);
                    ASSERT_TRUE(spinUntil([&] { return !composer->isSending(); }, 30s)) << "the host took the prompt";
                    typeKeys(typing);
                    const auto start = clock.now();

                    for (const auto& s : steps) {
                        const auto at = start + std::chrono::milliseconds(s.ms);
                        if (at > clock.now()) clock.advance(at - clock.now());
                        switch (s.step) {
                        case Step::leave:
                            window->setProperty("away", true);
                            if (free) {
                                drafts.leave(mgkit::FreeChatSelection{host->record().id, chatId});
                                ASSERT_TRUE(spinUntil([&] { return shownComposer() == drafts.existing(other); }, 10s));
                            } else {
                                ASSERT_TRUE(spinUntil([&] { return find("composer-view") == nullptr; }, 10s));
                            }
                            break;
                        case Step::save:
                            // Whatever save started has reached the host and is shown back.
                            ASSERT_TRUE(spinUntil([&] {
                                return composer->syncedDraft() && hostDraftOf(chatId).toStdString() == composer->syncedDraft()->text;
                            }, 30s)) << "the host shows " << hostDraftOf(chatId).toStdString();
                            break;
                        case Step::refuse:
                            std::ofstream(refuse).close();
                            ASSERT_TRUE(spinUntil([&] { return givenBack; }, 60s)) << "the host gives the prompt back";
                            std::filesystem::remove(refuse);
                            break;
                        case Step::back: {
                            window->setProperty("away", false);
                            ASSERT_TRUE(spinUntil([&] { return shownComposer() == composer && field(); }, 10s));
                            // The field shows the chat's typing with its cursor where it was.
                            const auto cursor = composer->hasSelection() ? composer->selectionEnd() : composer->text().size();
                            EXPECT_EQ(field()->property("text").toString().toStdString(), composer->text().toStdString()) << "shown again";
                            EXPECT_EQ(field()->property("cursorPosition").toInt(), cursor) << "shown again";
                            break;
                        }
                        }
                    }
                    clock.advance(std::chrono::seconds(1));
                    EXPECT_TRUE(spinUntil([&] { return hostDraftOf(chatId) == expected && !composer->isDirty(); }, 30s))
                        << "the host's draft: " << hostDraftOf(chatId).toStdString();
                    EXPECT_EQ(composer->text().toStdString(), expected.toStdString());
                    EXPECT_EQ(field()->property("text").toString().toStdString(), expected.toStdString());
                    EXPECT_EQ(field()->property("cursorPosition").toInt(), expected.size()) << "the cursor after the typing";
                    field()->forceActiveFocus();
                    ASSERT_TRUE(spinUntil([&] { return field()->hasActiveFocus(); }, 5s));
                    typeKeys("X");
                    EXPECT_EQ(field()->property("text").toString().toStdString(), (expected + "X").toStdString()) << "typed on";
                    QObject::disconnect(heard);
                    if (HasFatalFailure()) return;
                }
    EXPECT_EQ(rowsRun, 60);
}

// Coming back to a chat shows its kept typing with the cursor where the person left it: typed
// on, "X" goes after the words, not before them. Left 0.2 s or 3 s after the last key, or 3 s
// after the draft was saved, from a free chat (its view shows the next chat) and a workspace tab
// (its view goes).
TEST_F(ComposerAway, ComingBackToAChatPutsTheCursorWhereTheTypingWas) {
    ASSERT_NO_FATAL_FAILURE(openScreens(R"({"turns": []})"));
    struct Moment {
        const char* name;
        std::chrono::milliseconds beforeLeaving, away;
    };
    const Moment moments[] = {{"back after 0.2 s", 0ms, 200ms}, {"back after 3 s", 0ms, 3s}, {"saved 3 s before leaving", 3s, 200ms}};
    for (const char* screen : {"free", "tab"})
        for (const auto& m : moments) {
            SCOPED_TRACE(std::string(screen) + ", " + m.name);
            const auto chatId = await(host->createSession(std::nullopt, "scripted", std::nullopt)).id;
            auto* composer = show(screen, chatId);
            ASSERT_NE(composer, nullptr);
            typeKeys("kept words 1");
            if (m.beforeLeaving > 0ms) {
                clock.advance(m.beforeLeaving);
                ASSERT_TRUE(spinUntil([&] { return hostDraftOf(chatId) == "kept words 1"; }, 30s)) << "saved";
            }
            window->setProperty("away", true);
            if (std::string(screen) == "free") drafts.leave(mgkit::FreeChatSelection{host->record().id, chatId});
            ASSERT_TRUE(spinUntil([&] { return shownComposer() != composer; }, 10s));
            clock.advance(m.away);
            window->setProperty("away", false);
            ASSERT_TRUE(spinUntil([&] { return shownComposer() == composer && field(); }, 10s));
            field()->forceActiveFocus();
            ASSERT_TRUE(spinUntil([&] { return field()->hasActiveFocus(); }, 5s));
            EXPECT_EQ(field()->property("cursorPosition").toInt(), 12);
            typeKeys("X");
            EXPECT_EQ(field()->property("text").toString().toStdString(), "kept words 1X");
            EXPECT_EQ(composer->text().toStdString(), "kept words 1X");
            EXPECT_EQ(composer->selection(), (mgkit::TextRange{13, 13})) << "the cursor lives with the chat's typing";
        }
}

} // namespace
} // namespace mgdesktop::testing
