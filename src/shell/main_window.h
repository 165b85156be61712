#pragma once

#include <QMainWindow>

namespace kelvanta {

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
};

}  // namespace kelvanta
