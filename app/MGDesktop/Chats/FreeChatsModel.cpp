/*
 * Stores the sheet and the error the window presents, signalling only on a real change, and
 * filters the directory's hosts down to the connected ones.
 */
#include "MGDesktop/Chats/FreeChatsModel.hpp"

#include "MGDesktop/App/AppModel.hpp"

namespace mgdesktop {

void FreeChatsModel::setSheet(std::optional<FreeChatSheet> sheet) {
    if (sheet == sheet_) return;
    sheet_ = std::move(sheet);
    emit sheetChanged();
}

QString FreeChatsModel::sheetKind() const {
    if (!sheet_) return {};
    return sheet_->kind == FreeChatSheet::Kind::move ? QStringLiteral("move") : QStringLiteral("newChat");
}

// Setting the same text twice signals once; clearing it in between makes a repeated failure signal
// again.
void FreeChatsModel::setActionError(const QString& e) {
    if (e == actionError_) return;
    actionError_ = e;
    emit actionErrorChanged();
}

std::vector<mgkit::HostModel*> freeChatHosts(const AppModel& app) {
    std::vector<mgkit::HostModel*> out;
    for (auto* h : app.hosts()->hosts())
        if (h->isConnected()) out.push_back(h);
    return out;
}

} // namespace mgdesktop
