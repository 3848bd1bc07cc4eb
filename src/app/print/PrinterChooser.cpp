#include "print/PrinterChooser.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QSpinBox>

namespace tarvu {

bool DialogPrinterChooser::choosePrinter(QPrinter& printer) {
    QPrintDialog dialog(&printer, owner_);
    // Every line of the pane is printed: there is no selection, current page or page range to offer.
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    // One copy is printed whatever is asked (the job sets the count back to 1); where the dialog's copy
    // count can be found, it is not offered at all.
    if (auto* copies = dialog.findChild<QSpinBox*>(QStringLiteral("copies"))) {
        copies->setValue(1);
        copies->setEnabled(false);
    }
    return dialog.exec() == QDialog::Accepted;
}

} // namespace tarvu
