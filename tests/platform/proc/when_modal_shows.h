#pragma once
// Runs a step on a dialog of type TDialog as soon as it is shown modally: the test starts the
// dialog's exec() after this, and the step answers it from inside its own event loop.

#include <QApplication>
#include <QTimer>
#include <functional>

template <typename TDialog>
void WhenModalShows(std::function<void(TDialog&)> act)
{
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        if (auto* dialog = qobject_cast<TDialog*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            act(*dialog);
        }
    });
    poll->start(5);
}
