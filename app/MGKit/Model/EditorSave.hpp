#pragma once
// The save step the editor sheets share: the saving flag while the host request runs, the
// failure's description kept in the error (a success leaves an earlier one as it was, since the
// sheet closes then), and a reply that arrives after the editor is gone touches nothing.

#include <exception>
#include <optional>
#include <string>
#include <utility>

#include <QPointer>

#include <qcoro/qcorotask.h>

#include "MGKit/Client/HostConnectionError.hpp"
#include "MGKit/Model/HostModel.hpp"

namespace mgkit {

struct EditorSaveState {
    bool isSaving = false;
    std::optional<std::string> error;
};

// `request(host)` makes the request once the save has started; without a host the save fails
// as a closed connection. True when the host took it.
template <class Editor, class Request>
QCoro::Task<bool> saveEditor(Editor* editor, EditorSaveState& state, QPointer<HostModel> host, Request request) {
    QPointer<Editor> self(editor);
    state.isSaving = true;
    emit editor->changed();
    std::optional<std::string> failure;
    try {
        if (!host) throw HostConnectionError::closed();
        auto reply = request(*host);
        co_await std::move(reply);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (!self) co_return false;
    if (failure) state.error = failure;
    state.isSaving = false;
    emit editor->changed();
    co_return !failure;
}

} // namespace mgkit
