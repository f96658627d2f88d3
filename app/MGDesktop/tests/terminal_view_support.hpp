#pragma once
// A terminal view on its own, as a screen loads it, with its bridge at a size of the test's.
#include <memory>

#include <QQmlComponent>
#include <QQmlEngine>

#include "MGUI/Controls/TerminalView.hpp"

namespace mgdesktop::testing {

struct LoneTerminalView {
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    mgui::TerminalView* view = nullptr;
    QString error;

    LoneTerminalView(int rows, int columns) {
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        component.setData("import MossyGecko.UI\nTerminalView { width: 480; height: 240; terminalId: 1 }", QUrl());
        root.reset(component.create());
        view = qobject_cast<mgui::TerminalView*>(root.get());
        error = component.errorString();
        if (view && view->bridge()) view->bridge()->resize(rows, columns);
    }
};

} // namespace mgdesktop::testing
