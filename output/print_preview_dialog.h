#pragma once
// TPrintPreviewDialog: the page as the printer will print it, with the controls of page
// placement beside it: nine positions, four margins, the size mode with its width and height,
// gamma, printer set-up, print and close. Lengths are in inches. The page redraws as any value
// changes; Print prints one copy as one job with the dialog's settings. Nothing is kept after
// the dialog closes.

#include "output/print_to_canvas.h"

#include <QDialog>
#include <QImage>

class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class TPagePreview;

class TPrintPreviewDialog : public QDialog {
    Q_OBJECT
public:
    TPrintPreviewDialog(TImageIO& io, QWidget* parent = nullptr);

    TPrintPlacement Placement() const;
    // The page drawn as it is now, at the widget's size.
    QImage Snapshot() const;

    QButtonGroup* Positions;  // ids: vertical place × 3 + horizontal place
    QDoubleSpinBox* LeftMargin;
    QDoubleSpinBox* TopMargin;
    QDoubleSpinBox* RightMargin;
    QDoubleSpinBox* BottomMargin;
    QComboBox* SizeMode;
    QDoubleSpinBox* GivenWidth;
    QDoubleSpinBox* GivenHeight;
    QDoubleSpinBox* Gamma;
    QPushButton* PrinterSetup;
    QPushButton* PrintButton;
    QPushButton* CloseButton;

private:
    void Changed();
    void PrintOne();
    void SetUpPrinter();
    // The printer and paper the page is drawn for.
    void ShowPrinter();

    TImageIO& FIO;
    TPagePreview* FPage;
    QLabel* FPrinterInfo;
};

// Shows the print preview for io's image, modally; kind 1 fills the screen.
void ShowPrintPreview(TImageIO& io, int kind, QWidget* parent = nullptr);
