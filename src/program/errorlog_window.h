#pragma once
// The error log of Check Syntax: a title naming the program, the list of errors found, then
// the warnings.

#include <QWidget>

class QLabel;
class QListWidget;

namespace kelvanta {

class ErrorLogWindow : public QWidget {
    Q_OBJECT
public:
    explicit ErrorLogWindow(QWidget* parent = nullptr);
    void setTitle(const QString& title);
    QString title() const;
    void clear();
    void addEntries(const QStringList& entries);
    QStringList entries() const;
    QListWidget* list() const { return m_list; }

private:
    QLabel* m_title;
    QListWidget* m_list;
};

}  // namespace kelvanta
