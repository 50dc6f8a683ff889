#pragma once
// TPrintInputGate: while a print loop pumps events, the user's input to the main window is
// dropped, except Esc, so that no command can run inside the loop (closing the document being
// printed, starting a second loop). Installed for its lifetime.

#include <QObject>

class QWidget;

class TPrintInputGate : public QObject {
public:
    explicit TPrintInputGate(QWidget* window);
    ~TPrintInputGate() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* FWindow;
};
