#pragma once
// Answers a modal dialog from inside its own event loop: the test makes the step, then starts
// what shows the dialog. The step fails the test when no such dialog has shown by its deadline
// (rejecting whatever modal window is up instead, so the test goes on rather than hanging until
// CTest's timeout), and when it goes out of scope without having run.

#include <QDialog>
#include <QTimer>

#include <chrono>
#include <functional>
#include <string>

namespace test_support {

class TModalStep {
public:
    // act gets each modal window while the step waits and returns true once it has answered it.
    TModalStep(std::string awaited, std::function<bool(QWidget*)> act,
               std::chrono::milliseconds deadline = std::chrono::seconds(10));
    ~TModalStep();
    TModalStep(const TModalStep&) = delete;
    TModalStep& operator=(const TModalStep&) = delete;

    bool Done() const { return FDone; }

private:
    void Poll();

    std::string FAwaited;
    std::function<bool(QWidget*)> FAct;
    std::chrono::steady_clock::time_point FDeadline;
    QTimer FTimer;
    bool FDone = false;
    bool FFailed = false;
};

// A step that runs act on the first modal dialog of type TDialog.
template <class TDialog>
[[nodiscard]] TModalStep WhenModal(std::function<void(TDialog&)> act,
                                   std::chrono::milliseconds deadline = std::chrono::seconds(10))
{
    return TModalStep(
        TDialog::staticMetaObject.className(),
        [act = std::move(act)](QWidget* modal) {
            auto* dialog = qobject_cast<TDialog*>(modal);
            if (dialog) act(*dialog);
            return dialog != nullptr;
        },
        deadline);
}

}  // namespace test_support
