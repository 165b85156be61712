/*
 * Turns a QPrintDialog into a printer-setup dialog. labelForPrintSetup sets the title and relabels
 * the Ok button of each button box now, then installs a Relabeller that does it again on every
 * Show or Polish event of the dialog.
 */
#include "ui/printsetup_dialog.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QPrintDialog>
#include <QPushButton>

namespace kelvanta {

namespace {

void relabel(QPrintDialog& dialog)
{
    // A dialog without a button box or an Ok button is left unchanged.
    for (QDialogButtonBox* box : dialog.findChildren<QDialogButtonBox*>())
        if (QPushButton* ok = box->button(QDialogButtonBox::Ok))
            ok->setText(QString::fromLatin1(PrintSetupConfirmText));
}

// The platform's dialog sets its button text again while it is being shown.
class Relabeller : public QObject {
public:
    // Parented to the dialog, so it is deleted with it.
    explicit Relabeller(QPrintDialog& dialog) : QObject(&dialog), m_dialog(dialog) { dialog.installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_dialog && (event->type() == QEvent::Show || event->type() == QEvent::Polish))
            relabel(m_dialog);
        // Returning false lets every event go on to the dialog.
        return false;
    }

private:
    QPrintDialog& m_dialog;
};

}  // namespace

void labelForPrintSetup(QPrintDialog& dialog)
{
    dialog.setWindowTitle(QStringLiteral("Print Setup"));
    relabel(dialog);
    new Relabeller(dialog);
}

}  // namespace kelvanta
