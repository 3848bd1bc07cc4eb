#pragma once

class QPrinter;
class QWidget;

namespace tarvu {

// Lets the user pick the printer for one job. The job hands over a fresh QPrinter; true means print on it,
// false that the user cancelled. Tests answer with a PDF file instead of a dialog.
class PrinterChooser {
public:
    virtual ~PrinterChooser() = default;
    virtual bool choosePrinter(QPrinter& printer) = 0;
};

// The platform's print dialog over the printer it is given, which starts from the default printer each time.
class DialogPrinterChooser : public PrinterChooser {
public:
    explicit DialogPrinterChooser(QWidget* owner) : owner_(owner) {}
    bool choosePrinter(QPrinter& printer) override;

private:
    QWidget* owner_;
};

} // namespace tarvu
