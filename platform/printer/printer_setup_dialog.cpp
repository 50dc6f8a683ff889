/*
 * Builds the set-up dialog from the QPrinter it is given. It has a combo of installed printers
 * whose item data holds the plain printer name, a combo of paper sizes whose item data holds a
 * QPageSize, and orientation radio buttons, all preset from the settings. Choosing another printer
 * refills the paper list through FillPaperSizes, which keeps the size already selected. Only
 * accept writes the choice back into the QPrinter; rejecting closes without touching it.
 */
#include "platform/printer/printer_setup_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// Offered when a printer does not say which sizes it takes.
const QPageSize::PageSizeId CommonSizes[] = {QPageSize::A4,     QPageSize::Letter, QPageSize::Legal,
                                             QPageSize::A3,     QPageSize::A5,     QPageSize::Executive,
                                             QPageSize::B5,     QPageSize::Tabloid};
}  // namespace

TPrinterSetupDialog::TPrinterSetupDialog(QPrinter& printer, QWidget* parent) : QDialog(parent), FPrinter(printer)
{
    setWindowTitle(QStringLiteral("Printer setup"));
    setMinimumWidth(380);
    auto* layout = new QVBoxLayout(this);

    auto* printerBox = new QGroupBox(QStringLiteral("Printer"), this);
    auto* printerForm = new QFormLayout(printerBox);
    PrinterName = new QComboBox(printerBox);
    const QString defaultName = QPrinterInfo::defaultPrinterName();
    for (const QString& name : QPrinterInfo::availablePrinterNames())
        PrinterName->addItem(name == defaultName ? QStringLiteral("%1 (default)").arg(name) : name, name);
    // findData returns -1 when the settings' printer is not listed, and max then selects the first
    // entry; on an empty combo, the call changes nothing.
    PrinterName->setCurrentIndex(std::max(0, PrinterName->findData(printer.printerName())));
    // With no printers installed, the combo stays empty and disabled.
    PrinterName->setEnabled(PrinterName->count() > 0);
    printerForm->addRow(QStringLiteral("&Name:"), PrinterName);
    layout->addWidget(printerBox);

    auto* paperBox = new QGroupBox(QStringLiteral("Paper"), this);
    auto* paperForm = new QFormLayout(paperBox);
    PaperSize = new QComboBox(paperBox);
    paperForm->addRow(QStringLiteral("&Size:"), PaperSize);
    layout->addWidget(paperBox);

    auto* orientationBox = new QGroupBox(QStringLiteral("Orientation"), this);
    auto* orientation = new QHBoxLayout(orientationBox);
    Portrait = new QRadioButton(QStringLiteral("P&ortrait"), orientationBox);
    Landscape = new QRadioButton(QStringLiteral("&Landscape"), orientationBox);
    orientation->addWidget(Portrait);
    orientation->addWidget(Landscape);
    (printer.pageLayout().orientation() == QPageLayout::Landscape ? Landscape : Portrait)->setChecked(true);
    layout->addWidget(orientationBox);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connected only after the initial index was set, so the refill cannot run before it is called
    // explicitly below.
    connect(PrinterName, &QComboBox::currentIndexChanged, this, &TPrinterSetupDialog::FillPaperSizes);
    FillPaperSizes();
}

void TPrinterSetupDialog::FillPaperSizes()
{
    // The first fill starts from the settings' page size; later fills keep the size selected in
    // the combo.
    const QPageSize current = PaperSize->count() > 0 ? PaperSize->currentData().value<QPageSize>()
                                                     : FPrinter.pageLayout().pageSize();
    QList<QPageSize> sizes = QPrinterInfo::printerInfo(PrinterName->currentData().toString()).supportedPageSizes();
    if (sizes.isEmpty())
        for (const QPageSize::PageSizeId id : CommonSizes) sizes << QPageSize(id);
    // A current size the printer does not list is put first so the choice survives. Example: a
    // custom size on a printer offering A4 and Letter lists custom, A4, Letter.
    if (!sizes.contains(current)) sizes.prepend(current);
    PaperSize->clear();
    for (const QPageSize& size : sizes) PaperSize->addItem(size.name(), QVariant::fromValue(size));
    // After the prepend, indexOf always finds current; max only guards the index.
    PaperSize->setCurrentIndex(std::max(0, int(sizes.indexOf(current))));
}

void TPrinterSetupDialog::accept()
{
    // With no printers listed, the name in the settings stays as it was.
    if (PrinterName->count() > 0) FPrinter.setPrinterName(PrinterName->currentData().toString());
    // The list always holds at least the current size, so the selection carries a QPageSize.
    FPrinter.setPageSize(PaperSize->currentData().value<QPageSize>());
    FPrinter.setPageOrientation(Landscape->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait);
    QDialog::accept();
}
