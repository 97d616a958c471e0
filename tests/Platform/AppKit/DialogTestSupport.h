// Helpers of the tests that answer Qt's dialogs: finding the one on screen,
// and acting on it from inside the wait of a modal run.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

namespace DialogTest {

// The visible top-level dialog of that class; nil when none is up.
template <class Dialog>
Dialog* openDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<Dialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// Acts on the dialog once it is up; gives up after thirty seconds (a file
// dialog's first showing can take seconds on a loaded machine under the
// sanitizers), and the test's modal run then waits on until its time-out.
template <class Dialog>
void whenShown(std::function<void(Dialog*)> act)
{
    auto* timer = new QTimer;
    auto ticks = std::make_shared<int>(0);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, ticks, act] {
        Dialog* dialog = openDialog<Dialog>();
        if (!dialog && ++*ticks < 3000)
            return;
        timer->stop();
        timer->deleteLater();
        if (dialog)
            act(dialog);
    });
    timer->start();
}

}   // namespace DialogTest
