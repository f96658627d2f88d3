#include "MGDesktop/Chats/TranscriptChat.hpp"

#include <algorithm>
#include <tuple>

namespace mgdesktop {

namespace {

// Oldest first; records made at the same moment by id, so the choice is the same on every run.
constexpr auto olderFirst = [](auto* a, auto* b) { return std::tie(a->createdAt, a->id) < std::tie(b->createdAt, b->id); };

// The chats of a workspace, oldest first; or every chat of the host when no workspace is named.
std::vector<const mgkit::AgentSession*> chatsOf(const mgkit::HostModel& host, const std::string* workspaceId) {
    std::vector<const mgkit::AgentSession*> out;
    for (const auto& [id, s] : host.sessions())
        if (!workspaceId || (s.workspaceId && *s.workspaceId == *workspaceId)) out.push_back(&s);
    std::sort(out.begin(), out.end(), olderFirst);
    return out;
}

} // namespace

ChosenChat chooseTranscriptChat(const AppModel& app, const std::string& chatId) {
    if (!chatId.empty()) {
        for (auto* host : app.hosts()->hosts())
            if (host && host->sessions().contains(chatId)) return {host, chatId};
        return {app.hosts()->host("local"), chatId};
    }
    if (const auto& sel = app.selection())
        if (auto* host = app.hosts()->host(sel->hostId))
            if (auto chats = chatsOf(*host, &sel->workspaceId); !chats.empty()) return {host, chats.front()->id};
    auto* local = app.hosts()->host("local");
    if (!local) return {};
    std::vector<const mgkit::Workspace*> workspaces;
    for (const auto& [id, w] : local->workspaces()) workspaces.push_back(&w);
    std::sort(workspaces.begin(), workspaces.end(), olderFirst);
    // A chat whose journal the host already holds with something in it comes first: a journal
    // is held for the chats looked at before (and for the sample's), and an empty one shows nothing.
    auto hasContent = [&](const mgkit::AgentSession* s) {
        auto it = local->journals().find(s->id);
        return it != local->journals().end() && !it->second.empty();
    };
    for (const auto* w : workspaces)
        for (const auto* chat : chatsOf(*local, &w->id))
            if (hasContent(chat)) return {local, chat->id};
    for (const auto* w : workspaces)
        if (auto chats = chatsOf(*local, &w->id); !chats.empty()) return {local, chats.front()->id};
    auto all = chatsOf(*local, nullptr);
    if (all.empty()) return {local, {}};
    return {local, all.back()->id};
}

void TranscriptChat::setAppModel(AppModel* app) {
    if (app_ == app) return;
    app_ = app;
    emit inputsChanged();
    watch();
}

void TranscriptChat::setChatId(const QString& id) {
    if (chatId_ == id) return;
    chatId_ = id;
    emit inputsChanged();
    update();
}

QString TranscriptChat::title() const {
    if (!host_) return {};
    auto it = host_->sessions().find(sessionId_);
    return it == host_->sessions().end() ? QString() : QString::fromStdString(it->second.title);
}

void TranscriptChat::watch() {
    for (auto& c : watched_) disconnect(c);
    watched_.clear();
    if (app_) {
        watched_.push_back(connect(app_->hosts(), &HostList::hostsChanged, this, [this] { watch(); }));
        watched_.push_back(connect(app_, &AppModel::selectionChanged, this, [this] { update(); }));
        for (auto* host : app_->hosts()->hosts()) {
            watched_.push_back(connect(host, &mgkit::HostModel::sessionsChanged, this, [this] { update(); }));
            watched_.push_back(connect(host, &mgkit::HostModel::workspacesChanged, this, [this] { update(); }));
        }
    }
    update();
}

void TranscriptChat::update() {
    const auto chosen = app_ ? chooseTranscriptChat(*app_, chatId_.toStdString()) : ChosenChat{};
    if (chosen.host == host_ && chosen.sessionId == sessionId_) return;
    host_ = chosen.host;
    sessionId_ = chosen.sessionId;
    emit changed();
}

} // namespace mgdesktop
