#pragma once
// The view tests' fixture: the app started on a sandboxed daemon, with one window loaded
// offscreen, and items found by their object names.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <sqlite3.h>

#include <QImage>
#include <QMetaProperty>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QSet>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include "MGDesktop/App/AppModel.hpp"
#include "MGDesktop/App/WindowViews.hpp"
#include "MGDesktop/Sidebar/DesktopSidebarModel.hpp"
#include "MGKit/Client/HostConnection.hpp"
#include "MGKit/Schedules/ScheduleTexts.hpp"
#include "agent_support.hpp"
#include "desktop_support.hpp"
#include "mg_crypto/keys.hpp"

namespace mgdesktop::testing {

// An app that is never started: its settings file in `dir`, a new identity.
inline AppEnvironment unstartedEnvironment(const QTemporaryDir& dir, std::string clientName = "test") {
    AppEnvironment e;
    e.settingsFile = dir.path() + "/settings.ini";
    e.identity = mg_crypto::KeyPair::generate();
    e.clientName = std::move(clientName);
    return e;
}

// With MG_SHOT_DIR set, a picture of the window under that name, to look at (run the tests on a
// real display for a real window).
inline void saveShot(QQuickWindow* window, const QString& name) {
    const auto dir = qEnvironmentVariable("MG_SHOT_DIR");
    if (dir.isEmpty() || !window) return;
    window->grabWindow().save(dir + QLatin1Char('/') + name);
}

namespace detail {
// QObject::findChild by name in the same order, without casting each object to the type asked
// for: the tests poll whole windows of QML objects, whose meta-object chains are long.
inline QObject* findChildNamed(const QObject* parent, const QString& name) {
    const auto& children = parent->children();
    for (auto* child : children)
        if (child->objectName() == name) return child;
    for (auto* child : children)
        if (auto* o = findChildNamed(child, name)) return o;
    return nullptr;
}

// Whether `object` lies in the object subtree of one already searched in vain.
inline bool insideSearched(const QObject* object, const QSet<const QObject*>& searched) {
    for (auto* o = object; o; o = o->parent())
        if (searched.contains(o)) return true;
    return false;
}

inline QObject* findItemNamed(QQuickItem* item, const QString& name, QSet<const QObject*>& searched) {
    if (item->objectName() == name) return item;
    // A visual child that is also an object child was searched with its parent: its object
    // subtree is not searched again (the tests poll this, and whole windows are deep).
    if (!insideSearched(item, searched)) {
        if (auto* o = findChildNamed(item, name)) return o;
        searched.insert(item);
    }
    const auto children = item->childItems();
    for (auto* child : children)
        if (auto* o = findItemNamed(child, name, searched)) return o;
    return nullptr;
}
} // namespace detail

// The item of that name under `item`: through its object children, then through each of its
// visual children in turn.
inline QObject* findItemNamed(QQuickItem* item, const QString& name) {
    if (!item) return nullptr;
    QSet<const QObject*> searched;
    return detail::findItemNamed(item, name, searched);
}

// The "id" of each entry of a menu or choice list.
inline QStringList idsOf(const QVariantList& entries) {
    QStringList out;
    for (const auto& e : entries) out << e.toMap().value("id").toString();
    return out;
}

// The main window's sidebar model.
// The sidebar alone in `view` over `app`, at a sidebar's size; the caller checks that it loaded.
inline void loadSidebar(QQuickView& view, AppModel& app) {
    prepareEngine(*view.engine());
    view.setInitialProperties({{"appModel", QVariant::fromValue(&app)}});
    view.setSource(sidebarUrl());
    view.resize(290, 800);
}

// What a view bound to the section buttons was told: each row as its last change gave it, and
// which rows were told since the last look.
struct ToldSections {
    explicit ToldSections(const SidebarSectionsModel* model) : model(model) {
        readAll();
        QObject::connect(model, &QAbstractItemModel::dataChanged, &guard, [this](const QModelIndex& a, const QModelIndex& b) {
            for (int i = a.row(); i <= b.row(); ++i) read(i);
        });
        QObject::connect(model, &QAbstractItemModel::modelReset, &guard, [this] { readAll(); });
    }
    void read(int i) {
        rows[std::size_t(i)] = model->data(model->index(i), SidebarSectionsModel::SectionRole).toMap();
        told.insert(i);
    }
    void readAll() {
        rows.assign(std::size_t(model->rowCount()), {});
        for (int i = 0; i < model->rowCount(); ++i) read(i);
    }
    QString badge(int i) const { return rows[std::size_t(i)].value("badge").toString(); }
    QStringList states(int i) const { return rows[std::size_t(i)].value("states").toStringList(); }

    const SidebarSectionsModel* model;
    QObject guard;
    std::vector<QVariantMap> rows;
    std::set<int> told;
};

enum SectionRow { chatsRow, schedulesRow, inboxRow, friendsRow };

inline DesktopSidebarModel* sidebarOf(QObject* root) {
    auto* item = root->findChild<QObject*>("desktop-sidebar");
    return item ? item->property("model").value<DesktopSidebarModel*>() : nullptr;
}

// An item of the engine's first window by object name, through object children and the visual
// tree (a Repeater's rows have no object parent).
inline QObject* findIn(const QQmlApplicationEngine& engine, const QString& name) {
    auto* root = engine.rootObjects().constFirst();
    if (auto* o = detail::findChildNamed(root, name)) return o;
    auto* window = qobject_cast<QQuickWindow*>(root);
    if (!window) return nullptr;
    QSet<const QObject*> searched{root};
    return detail::findItemNamed(window->contentItem(), name, searched);
}

// Whether the object of that name shows: an item by its visibility, a popup (a dialog, a menu),
// which is no item, by its `visible`.
inline bool shownIn(const QQmlApplicationEngine& engine, const QString& name) {
    auto* object = findIn(engine, name);
    if (auto* item = qobject_cast<QQuickItem*>(object)) return item->isVisible();
    return object && object->property("visible").toBool();
}

// An attach button's file chooser, there only when its import resolved.
inline QObject* fileChooserOf(QObject* attachButton) {
    return attachButton ? attachButton->findChild<QObject*>(QStringLiteral("attach-file-chooser")) : nullptr;
}

// The person picks `path` in an attach button's file chooser and accepts; false when the button
// has no chooser.
inline bool chooseFile(QObject* attachButton, const QString& path) {
    auto* chooser = fileChooserOf(attachButton);
    if (!chooser) return false;
    chooser->setProperty("selectedFile", QUrl::fromLocalFile(path));
    if (chooser->property("selectedFiles").value<QList<QUrl>>() != QList<QUrl>{QUrl::fromLocalFile(path)}) return false;
    // As the platform's dialog reports its Open: without a dialog shown, accept() reports nothing.
    return QMetaObject::invokeMethod(chooser, "accepted");
}

// The object name of the item holding the window's keys, for a failure to tell.
inline std::string keysOn(const QQuickWindow* window) {
    const auto* focus = window->activeFocusItem();
    return focus ? focus->objectName().toStdString() : "nothing";
}

// A real left click at the middle of `item`.
inline void clickAt(QQuickItem* item) {
    const auto at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mouseClick(item->window(), Qt::LeftButton, {}, at);
}

// The shown controls and texts under `item` that reach past `right` (in scene coordinates): a
// switch cut by the edge, or a line drawn past it. A text counts with all it draws.
inline void itemsReachingPast(QQuickItem* item, qreal right, QStringList& out) {
    if (!item->isVisible() || item->opacity() <= 0 || item->inherits("QQuickScrollBar")) return;
    const bool text = item->inherits("QQuickText");
    if (text || item->inherits("QQuickControl")) {
        const qreal width = text ? std::max(item->width(), item->property("contentWidth").toReal()) : item->width();
        const qreal end = item->mapToScene(QPointF(width, 0)).x();
        if (width > 0 && end > right + 0.5)
            out << QStringLiteral("%1 \"%2\" ends at %3 past %4")
                       .arg(item->objectName().isEmpty() ? QString::fromLatin1(item->metaObject()->className()) : item->objectName(),
                            item->property("text").toString().left(40))
                       .arg(end)
                       .arg(right);
        if (text) return;
    }
    for (auto* child : item->childItems()) itemsReachingPast(child, right, out);
}

// A host the app knows but never reaches, named `name`.
inline std::unique_ptr<mgkit::HostModel> offlineHost(const char* name = "Bee") {
    mgkit::HostRecord r;
    r.id = "0123456789abcdef";
    r.name = name;
    return std::make_unique<mgkit::HostModel>(r, mg_crypto::KeyPair::generate(), "t");
}

// A second client of the app's sandboxed daemon, admitted with its local token under its own name.
inline mgkit::HostConnection::Pointer otherClient(AppModel& app, const char* name) {
    const auto& pairing = *app.daemon().lastPairing();
    mgkit::ConnectOptions options(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(pairing.port)), mg_crypto::KeyPair::generate(),
                                  name, pairing.token);
    return await(mgkit::HostConnection::connect(std::move(options)));
}

// A schedule of the scripted agent that says hello in the project, on and keeping the default
// number of runs.
inline mgkit::ScheduleSettings scriptedSchedule(std::string name, std::string projectId, mg_proto::schedule::ScheduleTarget target,
                                                mg_proto::schedule::ScheduleFrequency frequency) {
    mgkit::ScheduleSettings s;
    s.name = std::move(name);
    s.projectId = std::move(projectId);
    s.agentId = "scripted";
    s.prompt = {mg_proto::domain::PromptContent{mg_proto::domain::prompt::Text{"Say hello"}}};
    s.target = std::move(target);
    s.frequency = std::move(frequency);
    s.keepRuns = mgkit::defaultKeepRuns;
    s.enabled = true;
    return s;
}

// Makes a chat of the daemon's store in `data` one of the schedule's runs. No request makes a
// free chat a run, and the host's chat search leaves runs out: tests write the record as a host
// that holds one has it. The host tells its clients at the chat's next change.
inline void holdAsRun(const QString& data, const std::string& chatId, const std::string& scheduleId) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((data + "/mossygecko.sqlite").toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* update = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "UPDATE sessions SET doc = json_set(doc, '$.scheduleId', ?1) WHERE id = ?2", -1, &update, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_bind_text(update, 1, scheduleId.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(update, 2, chatId.c_str(), -1, SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(update), SQLITE_DONE) << sqlite3_errmsg(db);
    EXPECT_EQ(sqlite3_changes(db), 1);
    sqlite3_finalize(update);
    sqlite3_close(db);
}

// What keeps a window drawing on its own: every animation, timer or moving item under `root`
// that runs now, with the object names of the items it lies in and whether they show.
inline QStringList runningMotions(QObject* root) {
    QStringList out;
    QSet<const QObject*> seen;
    std::function<void(QObject*)> walk = [&](QObject* at) {
        if (!at || seen.contains(at)) return;
        seen.insert(at);
        for (const char* name : {"running", "playing"}) {
            const int index = at->metaObject()->indexOfProperty(name);
            if (index < 0 || !at->metaObject()->property(index).read(at).toBool()) continue;
            QStringList place;
            QQuickItem* item = nullptr;
            for (QObject* up = at; up; up = up->parent()) {
                if (!item) item = qobject_cast<QQuickItem*>(up);
                if (!up->objectName().isEmpty()) place.prepend(up->objectName());
            }
            out << QStringLiteral("%1 \"%2\" in %3 (%4)")
                       .arg(QString::fromLatin1(at->metaObject()->className()), at->objectName(), place.join('/'),
                            item && item->isVisible() ? QStringLiteral("shown") : QStringLiteral("not shown"));
        }
        for (auto* child : at->children()) walk(child);
        if (auto* item = qobject_cast<QQuickItem*>(at))
            for (auto* child : item->childItems()) walk(child);
    };
    walk(root);
    return out;
}

// The warnings printed while it lives (the QML engine's binding loops among them), still
// passed on to the handler before it.
class WarningsCaught {
public:
    WarningsCaught() {
        current() = this;
        previous_ = qInstallMessageHandler(&WarningsCaught::keep);
    }
    ~WarningsCaught() {
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }
    WarningsCaught(const WarningsCaught&) = delete;
    WarningsCaught& operator=(const WarningsCaught&) = delete;
    QStringList seen() const {
        std::lock_guard lock(mutex_);
        return seen_;
    }
    QStringList containing(const QString& text) const { return seen().filter(text); }

private:
    static WarningsCaught*& current() {
        static WarningsCaught* caught = nullptr;
        return caught;
    }
    static void keep(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        auto* caught = current();
        if (!caught) return;
        if (type == QtWarningMsg) {
            std::lock_guard lock(caught->mutex_);
            caught->seen_ << text;
        }
        if (caught->previous_) caught->previous_(type, context, text);
    }
    QtMessageHandler previous_ = nullptr;
    mutable std::mutex mutex_;
    QStringList seen_;
};

// The app started on a sandboxed daemon, with one window loaded offscreen.
class ViewFixture : public ::testing::Test {
protected:
    void SetUp() override {
        AppEnvironment e;
        e.env = box_.environment();
        e.settingsFile = box_.path() + "/settings.ini";
        e.appVersion = QStringLiteral(MG_APP_VERSION);
        e.identity = mg_crypto::KeyPair::generate();
        e.clientName = "view test";
        adjust(e);
        environment_ = e;
        app_ = std::make_unique<AppModel>(e);
        await(app_->start(), 60s);
        box_.adopt(app_->daemon().lastPairing()->pid);
        ASSERT_EQ(app_->startupError(), "");
    }
    // The app torn down, its daemon stopped, and both started again on the same data folder and
    // settings: a new client, new models, no views until the test loads them.
    void restart() {
        engine_.reset();
        app_.reset();
        box_.stopAll();
        app_ = std::make_unique<AppModel>(environment_);
        await(app_->start(), 60s);
        box_.adopt(app_->daemon().lastPairing()->pid);
        ASSERT_EQ(app_->startupError(), "");
    }
    void TearDown() override {
        engine_.reset();
        app_.reset();
        box_.stopAll();
    }
    // A fixture's changes to the app's environment (the daemon's included) before it starts.
    virtual void adjust(AppEnvironment&) {}
    QObject* load(const QUrl& url) {
        engine_ = std::make_unique<QQmlApplicationEngine>();
        prepareEngine(*engine_);
        engine_->setInitialProperties({{"appModel", QVariant::fromValue(app_.get())}});
        engine_->load(url);
        if (engine_->rootObjects().isEmpty()) return nullptr;
        return engine_->rootObjects().constFirst();
    }
    // By object name, through object children and the visual tree (a Repeater's rows have no
    // object parent).
    QObject* find(const QString& name) const { return findIn(*engine_, name); }
    static QObject* findItem(QQuickItem* item, const QString& name) { return findItemNamed(item, name); }
    // The item of that name, once it is there.
    QObject* awaitItem(const QString& name) {
        QObject* found = nullptr;
        spinUntil([&] { return (found = find(name)) != nullptr; }, 20s);
        return found;
    }
    static void click(QObject* button) { QMetaObject::invokeMethod(button, "clicked"); }
    // Waits for the local host and its info (its agents, its projects).
    mgkit::HostModel* localHost() {
        auto* h = app_->hosts()->host("local");
        if (h) spinUntil([&] { return h->isConnected() && h->info().has_value(); }, 30s);
        return h;
    }

    // The scripted ACP agent as the host's provider `id`, playing the script (JSON text) written
    // beside the sandbox; `log`, when given, receives its log lines.
    static bool saveScriptedAgent(mgkit::HostModel& host, const std::filesystem::path& script, const std::string& turns,
                                  const std::optional<std::filesystem::path>& log = std::nullopt,
                                  const std::string& id = "scripted") {
        std::ofstream(script) << turns;
        std::vector<std::string> args{mgkit::testing::agentScript().string(), script.string()};
        if (log) args.push_back(log->string());
        await(host.saveProvider(mgkit::ProviderConfig{id, "Scripted", true, mgkit::testing::node(), args, {}}));
        return spinUntil([&] {
            auto a = host.agents();
            return std::any_of(a.begin(), a.end(), [&](const auto& x) { return x.id == id; });
        });
    }

    DaemonSandbox box_;
    AppEnvironment environment_;
    std::unique_ptr<AppModel> app_;
    std::unique_ptr<QQmlApplicationEngine> engine_;
};

// The app over the built-in sample, on no daemon; its main window is loaded offscreen when a
// test asks for it.
class SampleMainWindow : public ::testing::Test {
protected:
    void SetUp() override { app->startWithSamples(); }
    void TearDown() override {
        engine.reset();
        app.reset();
    }
    // The main window over the sample, showing the friends section.
    void loadFriends() {
        engine = std::make_unique<QQmlApplicationEngine>();
        prepareEngine(*engine);
        engine->setInitialProperties({{"appModel", QVariant::fromValue(app.get())}});
        engine->load(mainWindowUrl());
        ASSERT_FALSE(engine->rootObjects().isEmpty());
        app->showFriends();
    }
    QObject* find(const QString& name) const { return findIn(*engine, name); }
    bool shown(const QString& name) const { return shownIn(*engine, name); }

    QTemporaryDir dir;
    std::unique_ptr<AppModel> app = std::make_unique<AppModel>(unstartedEnvironment(dir));
    std::unique_ptr<QQmlApplicationEngine> engine;
};

} // namespace mgdesktop::testing
