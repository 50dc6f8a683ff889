#pragma once
// TPrinterSetupDialog: the printer set-up dialog: which printer, the paper size and the
// orientation. Accepting writes the choice into the printer settings; cancelling leaves them.

#include <QDialog>

class QComboBox;
class QPrinter;
class QRadioButton;

class TPrinterSetupDialog : public QDialog {
    Q_OBJECT
public:
    TPrinterSetupDialog(QPrinter& printer, QWidget* parent = nullptr);

    QComboBox* PrinterName;
    QComboBox* PaperSize;
    QRadioButton* Portrait;
    QRadioButton* Landscape;

    void accept() override;

private:
    // Lists the paper sizes of the chosen printer, keeping the current one when it has it.
    void FillPaperSizes();
    QPrinter& FPrinter;
};
