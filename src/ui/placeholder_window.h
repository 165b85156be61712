#pragma once
// Stand-in for a work function's window that this build does not have yet: says so plainly.

#include <QWidget>

namespace kelvanta {

class PlaceholderWindow : public QWidget {
    Q_OBJECT
public:
    PlaceholderWindow(const QString& caption, const QString& heading, const QString& text, QWidget* parent = nullptr);
};

}  // namespace kelvanta
