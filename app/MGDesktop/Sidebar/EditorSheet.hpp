#pragma once
// The save of an editor sheet: the editor's save, and the sheet's `closed` only when the host
// took the change; a sheet gone meanwhile is left alone.

#include <QPointer>

#include <qcoro/qcorotask.h>

namespace mgdesktop {

template <class Sheet>
void saveAndClose(Sheet* sheet) {
    [](QPointer<Sheet> self) -> QCoro::Task<void> {
        const bool saved = co_await self->editor().save();
        if (saved && self) emit self->closed();
    }(sheet);
}

} // namespace mgdesktop
