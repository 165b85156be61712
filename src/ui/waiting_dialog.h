#pragma once
// The waiting window of the port scans: a status line and a Cancel button that asks first.

#include "link/prompter.h"

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;

namespace kelvanta {

class WaitingDialog : public QDialog {
    Q_OBJECT
public:
    WaitingDialog(Prompter& prompter, QWidget* parent = nullptr);
    void setStatusText(const QString& text);
    QString statusText() const;
    bool CanceledByUser() const { return m_canceled; }
    QPushButton* cancelButton() const { return m_cancel; }
    // Called once the user has confirmed the cancel.
    std::function<void()> cancelled;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void onCancel();
    void cancelNow();

    Prompter& m_prompter;
    QLabel* m_label;
    QPushButton* m_cancel;
    bool m_canceled = false;
};

}  // namespace kelvanta
