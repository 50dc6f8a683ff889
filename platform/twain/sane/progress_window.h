#pragma once
// The bridge's own progress window while a scan runs: what is being done, how far, and a
// Cancel button. Shown only when the program has a widget application.

#include <functional>
#include <memory>

class QWidget;

class TProgressWindow {
public:
    // Null when there is no widget application to show it in.
    static std::unique_ptr<TProgressWindow> Create(std::function<void()> onCancel);
    ~TProgressWindow();

    // rows of lines; lines < 0 when the length is not known.
    void Update(int rows, int lines);

private:
    explicit TProgressWindow(std::function<void()> onCancel);
    struct TImpl;
    std::unique_ptr<TImpl> F;
};
