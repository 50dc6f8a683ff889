#pragma once
// TPrinter: the program's printer. Its settings start on the default CUPS destination and keep
// what the print and set-up dialogs choose for the rest of the run. A job renders into a PDF
// file of its own (a vector page whose images are compressed); EndDoc hands that file to CUPS,
// or writes it where "print to file" asked; Abort throws it away. Failures throw EPrinterError
// with a message for the user: no printer, a printer that is stopped or refuses jobs, a job
// that CUPS did not take, a file that could not be written.

#include "platform/printer/print_canvas.h"

#include <QString>

#include <memory>
#include <stdexcept>

class QPrinter;

class EPrinterError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TPrinter {
public:
    TPrinter();
    ~TPrinter();
    TPrinter(const TPrinter&) = delete;
    TPrinter& operator=(const TPrinter&) = delete;

    // What the dialogs edit: destination, page size, orientation, copies, print to file.
    QPrinter& Settings() const;
    // Resolution and printable area of the current settings, as a job's canvas will have them.
    int DeviceCaps(TDeviceCap index) const;
    // The sheet and its printable area, in dots, with the sheet's top-left corner at (0, 0).
    QRect PaperRect() const;
    QRect PrintableRect() const;

    // Starts a job of one or more pages named title.
    void BeginDoc(const QString& title);
    // Ends the page and hands the job over. Does nothing when no job runs (after Abort).
    void EndDoc();
    // Discards the job in progress, if any; its canvas draws nothing more.
    void Abort();
    bool Printing() const { return FJob != nullptr; }
    // Valid while Printing().
    TPrintCanvas& Canvas();

private:
    struct TJob;
    class TJobCanvas;
    void CheckDestination() const;
    void Submit(const QString& fileName, const QString& title);

    // Created on first use, so that the destination is the default one at that moment.
    mutable std::unique_ptr<QPrinter> FSettings;
    std::unique_ptr<TJob> FJob;
    std::unique_ptr<TJobCanvas> FCanvas;
};

// The one printer of the program.
TPrinter& Printer();
