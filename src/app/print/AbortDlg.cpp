/*
 * Builds the non-modal "Print File" dialog with every control placed in dialog units scaled from
 * its font, and turns each way of dismissing it (Cancel, Escape, closing the window) into one
 * abort flag that the print job reads; the dialog never closes itself.
 */
#include "print/AbortDlg.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

#include "settings/DialogUnits.h"

namespace tarvu {

namespace {

// Dialog units of the dialog's font: a quarter of the average character width across, an eighth of the
// character height down.
QRect dialogUnits(const QFontMetrics& fm, int x, int y, int w, int h) {
    const int bx = fm.averageCharWidth();
    const int by = fm.height();
    // With an average width of 8 and a height of 16, (110, 44, 32, 14) becomes a rectangle at
    // (220, 88) sized 64 by 28.
    return {x * bx / 4, y * by / 8, w * bx / 4, h * by / 8};
}

QLabel* centredText(QWidget* parent, const QString& text, const QRect& place) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setGeometry(place);
    return label;
}

} // namespace

AbortDlg::AbortDlg(QWidget* owner, const QString& currentFileName) : QDialog(owner) {
    setObjectName(QStringLiteral("AbortDlg"));
    setWindowTitle(QStringLiteral("Print File"));
    setModal(false);
    const QFontMetrics fm(font());
    setFixedSize(dialogUnits(fm, 0, 0, 250, 64).size());
    if (owner)
        move(dialogOrigin(owner, dialogUnits(fm, 20, 20, 0, 0).topLeft()));

    centredText(this, QStringLiteral("Printing File"), dialogUnits(fm, 0, 8, 240, 8));
    fileName_ = centredText(this, currentFileName, dialogUnits(fm, 0, 18, 240, 8));
    fileName_->setObjectName(QString::number(fileNameId));
    centredText(this, QStringLiteral("Click Button to cancel."), dialogUnits(fm, 0, 28, 240, 8));

    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setGeometry(dialogUnits(fm, 110, 44, 32, 14));
    cancel_->setDefault(true);
    cancel_->setFocus();
    connect(cancel_, &QPushButton::clicked, this, &AbortDlg::abortJob);
}

void AbortDlg::abortJob() {
    userAborted_ = true;
}

// Escape: the dialog stays up until the job ends.
void AbortDlg::reject() {
    abortJob();
}

void AbortDlg::closeEvent(QCloseEvent* event) {
    abortJob();
    // Ignoring the event keeps the window on screen; only the flag records the request.
    event->ignore();
}

} // namespace tarvu
