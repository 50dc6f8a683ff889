/*
 * Polls Qt's active modal window from a 5 ms timer, which also fires inside the dialog's own event
 * loop. The step ends once act answers a window, or fails at its deadline.
 */
#include "tests/support/modal_step.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace test_support {

TModalStep::TModalStep(std::string awaited, std::function<bool(QWidget*)> act, std::chrono::milliseconds deadline)
    : FAwaited(std::move(awaited)), FAct(std::move(act)), FDeadline(std::chrono::steady_clock::now() + deadline)
{
    // The lambda captures this, which stays valid because the step cannot be copied and its timer
    // is destroyed with it.
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Poll(); });
    FTimer.start(5);
}

TModalStep::~TModalStep()
{
    // FFailed is checked so that a step already reported at its deadline is not reported a second
    // time.
    if (!FDone && !FFailed) ADD_FAILURE() << "no " << FAwaited << " was shown while the step waited";
}

void TModalStep::Poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && FAct(modal)) {
        FDone = true;
        FTimer.stop();
        return;
    }
    if (std::chrono::steady_clock::now() < FDeadline) return;
    FFailed = true;
    FTimer.stop();
    if (!modal) {
        ADD_FAILURE() << "no " << FAwaited << " was shown before the deadline";
        return;
    }
    ADD_FAILURE() << "no " << FAwaited << " was shown before the deadline; " << modal->metaObject()->className()
                  << " \"" << modal->windowTitle().toStdString() << "\" was up instead and is rejected";
    // Closing the stray window ends its event loop, so the code that opened it returns and the
    // test goes on.
    if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    else modal->close();
}

}  // namespace test_support
