/*
 * Builds the progress dialog: a label, a bar and a Cancel button, all children of the QDialog held
 * in TImpl, so they go away with the object. The dialog is shown as soon as it is constructed.
 * Cancel disables itself before calling the callback, and Esc or the close box go through the same
 * button. Update switches the bar between a busy indicator and rows out of lines.
 */
#include "platform/twain/sane/progress_window.h"

#include "platform/twain/sane/device_faults.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

struct TProgressWindow::TImpl {
    QDialog Window;
    QLabel* Label = nullptr;
    QProgressBar* Bar = nullptr;
    QPushButton* Cancel = nullptr;
};

std::unique_ptr<TProgressWindow> TProgressWindow::Create(std::function<void()> onCancel)
{
    // Widgets need a QApplication; with only a QCoreApplication, or none, callers get null and
    // scan without a window.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
    return std::unique_ptr<TProgressWindow>(new TProgressWindow(std::move(onCancel)));
}

TProgressWindow::TProgressWindow(std::function<void()> onCancel) : F(std::make_unique<TImpl>())
{
    const bool french = ProgramSpeaksFrench();
    QDialog& w = F->Window;
    w.setWindowTitle(french ? "Numérisation" : "Scanning");
    w.setObjectName("SaneProgress");
    F->Label = new QLabel(french ? "Numérisation en cours..." : "Scanning...", &w);
    F->Bar = new QProgressBar(&w);
    F->Bar->setAccessibleName(french ? "Progression" : "Progress");
    // A range of 0..0 makes QProgressBar show a busy indicator until Update knows the length.
    F->Bar->setRange(0, 0);
    F->Cancel = new QPushButton(french ? "Annuler" : "Cancel", &w);
    F->Cancel->setAccessibleName(F->Cancel->text());
    F->Cancel->setDefault(true);
    auto* layout = new QVBoxLayout(&w);
    layout->addWidget(F->Label);
    layout->addWidget(F->Bar);
    layout->addWidget(F->Cancel, 0, Qt::AlignRight);
    QObject::connect(F->Cancel, &QPushButton::clicked, &w, [this, onCancel = std::move(onCancel)] {
        // Disabling first means that clicks, Esc and the close box together call onCancel at most
        // once per window.
        F->Cancel->setEnabled(false);
        onCancel();
    });
    // Esc and the frame's close box cancel as well; the window goes away with the scan only.
    QObject::connect(&w, &QDialog::rejected, &w, [this] {
        if (F->Cancel->isEnabled()) F->Cancel->click();
        // Rejecting hides the dialog; showing it again keeps it on screen until its owner destroys
        // it.
        F->Window.show();
    });
    w.setMinimumWidth(320);
    w.show();
}

TProgressWindow::~TProgressWindow() = default;

void TProgressWindow::Update(int rows, int lines)
{
    if (lines > 0) {
        F->Bar->setRange(0, lines);
        // Clamped, so a device sending more rows than it announced shows a full bar, e.g. 1200
        // rows of 1100 lines shows 1100 of 1100.
        F->Bar->setValue(std::min(rows, lines));
    } else {
        // A length of zero or less means unknown: back to the busy indicator.
        F->Bar->setRange(0, 0);
    }
}
