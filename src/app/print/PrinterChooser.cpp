#include "print/PrinterChooser.h"

#include <QPrintDialog>
#include <QPrinter>

namespace tarvu {

bool DialogPrinterChooser::choosePrinter(QPrinter& printer) {
    QPrintDialog dialog(&printer, owner_);
    // Every line of the pane is printed: there is no selection, current page or page range to offer.
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace tarvu
