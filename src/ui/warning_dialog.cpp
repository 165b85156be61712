/*
 * Builds the motion warning: a large bold heading between two warning signs, the precaution text,
 * and Cancel and Continue buttons. Only Continue clears m_cancelRequested before accepting. Cancel
 * sets it before rejecting, and Esc or any other rejection leaves it at its initial true, so after
 * execDialog the caller needs only CancelRequested. The window centres on its parent each time it
 * is shown.
 */
#include "ui/warning_dialog.h"

#include "ui/windowplacement.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace kelvanta {

WarningDialog::WarningDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Warning"));
    setWindowTitle(QStringLiteral("Warning"));
    // No title-bar buttons: the answer is one of the two buttons (or Esc, which cancels).
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);

    // One 48 by 48 pixmap is shared by the signs on both sides of the heading.
    const QPixmap sign = style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48);
    auto* heading = new QLabel(QStringLiteral("Warning"), this);
    QFont big = heading->font();
    // Twice the label's own point size, so the heading grows with the platform's default font.
    big.setPointSizeF(big.pointSizeF() * 2.0);
    big.setBold(true);
    heading->setFont(big);
    heading->setAlignment(Qt::AlignCenter);
    auto* left = new QLabel(this);
    left->setPixmap(sign);
    auto* right = new QLabel(this);
    right->setPixmap(sign);
    auto* top = new QHBoxLayout;
    top->addWidget(left);
    // Stretch factor 1 gives all spare width to the heading, which keeps the two signs at the
    // edges.
    top->addWidget(heading, 1);
    top->addWidget(right);

    auto* text = new QLabel(QStringLiteral("The execution of this command will make the actuator move. Please, take "
                                           "all necessary precautions to avoid injury to individuals and damage to "
                                           "equipment, and then, click continue to proceed."),
                            this);
    text->setWordWrap(true);
    text->setMinimumWidth(380);

    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_continue = new QPushButton(QStringLiteral("Continue >"), this);
    m_cancel->setDefault(true);  // Enter does not start a motion by accident
    auto* buttons = new QHBoxLayout;
    // The stretch pushes both buttons to the right edge, with Cancel on the left of Continue.
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_continue);

    auto* v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addSpacing(8);
    v->addWidget(text);
    v->addSpacing(8);
    v->addLayout(buttons);

    connect(m_continue, &QPushButton::clicked, this, [this] {
        // Cleared explicitly because the flag starts true; this is the only place that makes
        // CancelRequested false.
        m_cancelRequested = false;
        accept();
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_cancelRequested = true;
        reject();
    });
}

void WarningDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    centerOnParent(this);
}

}  // namespace kelvanta
