#pragma once
// What the chats outside workspaces ask the main window to present: a sheet (moving a chat into
// a workspace, or starting a new chat) and the error of their last failed action. The screens set
// them; the window presents them and clears each when it is dismissed.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "MGDesktop/App/Selections.hpp"

namespace mgkit {
class HostModel;
}

namespace mgdesktop {

class AppModel;

struct FreeChatSheet {
    enum class Kind : std::uint8_t { move, newChat };
    Kind kind = Kind::newChat;
    FreeChatSelection chat; // the chat to move
    static FreeChatSheet newChatSheet() { return {}; }
    static FreeChatSheet moveSheet(FreeChatSelection chat) { return {Kind::move, std::move(chat)}; }
    friend bool operator==(const FreeChatSheet&, const FreeChatSheet&) = default;
};

class FreeChatsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The app model owns it.")
    // "", "newChat" or "move": which sheet the window presents.
    Q_PROPERTY(QString sheetKind READ sheetKind NOTIFY sheetChanged)
    // The chat the move sheet moves.
    Q_PROPERTY(QString sheetHostId READ sheetHostId NOTIFY sheetChanged)
    Q_PROPERTY(QString sheetSessionId READ sheetSessionId NOTIFY sheetChanged)
    Q_PROPERTY(QString actionError READ actionError WRITE setActionError NOTIFY actionErrorChanged)

public:
    using QObject::QObject;
    const std::optional<FreeChatSheet>& sheet() const noexcept { return sheet_; }
    void setSheet(std::optional<FreeChatSheet> sheet);
    QString sheetKind() const;
    QString sheetHostId() const { return sheet_ ? QString::fromStdString(sheet_->chat.hostId) : QString(); }
    QString sheetSessionId() const { return sheet_ ? QString::fromStdString(sheet_->chat.sessionId) : QString(); }
    // The sheet was dismissed.
    Q_INVOKABLE void clearSheet() { setSheet(std::nullopt); }
    QString actionError() const { return actionError_; }
    void setActionError(const QString& e);

signals:
    void sheetChanged();
    void actionErrorChanged();

private:
    std::optional<FreeChatSheet> sheet_;
    QString actionError_;
};

// The hosts a chat outside workspaces can start on: the connected ones, in the directory's order.
std::vector<mgkit::HostModel*> freeChatHosts(const AppModel& app);

} // namespace mgdesktop
