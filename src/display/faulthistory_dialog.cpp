/*
 * Builds the fault history dialog: a list of fault lines that setFaults fills and faults reads
 * back, a Clear Log button that hands the clearing to the owner's clearLog callback, and OK to
 * accept. The list is emptied only when that callback reports that the clear went out, so a
 * refused or failed clear leaves the shown history as it was.
 */
#include "display/faulthistory_dialog.h"

#include "ui/windowplacement.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvanta {

FaultHistoryDialog::FaultHistoryDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FaultHistory"));
    setWindowTitle(QStringLiteral("Fault History"));
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("Fault history, starting with the most recent one."), this));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lstFaults"));
    m_list->setMinimumSize(340, 220);
    v->addWidget(m_list, 1);
    // Help for a selected fault is not offered yet; its controls stay hidden.
    auto* helpText = new QLabel(QStringLiteral("Select a fault, and press Help for additional information"), this);
    helpText->hide();
    v->addWidget(helpText);
    auto* buttons = new QHBoxLayout;
    auto* help = new QPushButton(QStringLiteral("&Help"), this);
    help->hide();
    buttons->addWidget(help);
    m_clear = new QPushButton(QStringLiteral("&Clear Log"), this);
    m_clear->setObjectName(QStringLiteral("btnClearLog"));
    buttons->addWidget(m_clear);
    buttons->addStretch(1);
    m_ok = new QPushButton(QStringLiteral("&OK"), this);
    m_ok->setObjectName(QStringLiteral("btnOK"));
    m_ok->setDefault(true);
    buttons->addWidget(m_ok);
    v->addLayout(buttons);

    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_clear, &QPushButton::clicked, this, [this] {
        // Without a clearLog set by the owner, Clear Log does nothing.
        if (!clearLog)
            return;
        // The owner may ask, send and answer later; only an answer of true empties the list.
        clearLog([this](bool cleared) {
            if (cleared)
                m_list->clear();
        });
    });
}

void FaultHistoryDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The dialog is placed over its parent each time it is shown, after the base class has handled
    // the show.
    centerOnParent(this);
}

void FaultHistoryDialog::setFaults(const QStringList& lines)
{
    // Replaces rather than appends, so a second call shows only the second list.
    m_list->clear();
    m_list->addItems(lines);
}

QStringList FaultHistoryDialog::faults() const
{
    QStringList out;
    // Reads the items back in list order, which is the order setFaults was given.
    for (int i = 0; i < m_list->count(); ++i)
        out << m_list->item(i)->text();
    return out;
}

}  // namespace kelvanta
