#include "shell/main_window.h"

#include <QLabel>
#include <QMdiArea>
#include <QStatusBar>

namespace kelvanta {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Kelvanta"));
    auto* area = new QMdiArea(this);
    area->setBackground(QColor(0x80, 0x80, 0x80));
    setCentralWidget(area);
    statusBar()->showMessage(QStringLiteral("OFFLINE"));
    resize(1024, 700);
}

}  // namespace kelvanta
