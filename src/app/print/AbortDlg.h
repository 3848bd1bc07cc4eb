#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace tarvu {

// "Print File": shown while a print job spools; its Cancel (or Enter, Escape, closing it) asks the job to stop
// at the next page end. It stays on the screen until the job takes it down.
class AbortDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int fileNameId = 706;

    AbortDlg(QWidget* owner, const QString& currentFileName);

    bool userAborted() const { return userAborted_; }
    QPushButton* cancelButton() const { return cancel_; }
    QLabel* fileNameLabel() const { return fileName_; }

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void abortJob();

    bool userAborted_ = false;
    QPushButton* cancel_;
    QLabel* fileName_;
};

} // namespace tarvu
