#pragma once
// One terminal view's identity: a view that was replaced on screen must not detach the view
// that replaced it.

#include <QUuid>

namespace mgkit {

struct TerminalViewer {
    QUuid id = QUuid::createUuid();
    friend bool operator==(const TerminalViewer&, const TerminalViewer&) = default;
};

} // namespace mgkit
