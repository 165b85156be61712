#pragma once
// The main window's status strip: an icon, the message, the link state and the controller's
// run state, with a progress bar shown only while a long operation runs.

#include <QStatusBar>

class QLabel;
class QProgressBar;

namespace kelvanta {

class StatusBarWidget : public QStatusBar {
    Q_OBJECT
public:
    explicit StatusBarWidget(QWidget* parent = nullptr);

    void setIconIndex(int index);  // 1 none, 2 information, 3 exclamation, 4 error
    int iconIndex() const { return m_iconIndex; }
    void setMessageText(const QString& text);
    QString messageText() const;
    void setLinkText(const QString& text);
    QString linkText() const;
    void setRunText(const QString& text);
    QString runText() const;

    QProgressBar* progressBar() const { return m_progress; }

private:
    QLabel* m_icon;
    QLabel* m_message;
    QLabel* m_link;
    QLabel* m_run;
    QProgressBar* m_progress;
    int m_iconIndex = 1;
};

}  // namespace kelvanta
