#pragma once
// The scripted tour: drives the main window through a typical session without a display and
// writes a picture of the window at every step, and the printed listing, into a folder.

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

namespace kelvanta {

class MainWindow;

class Tour : public QObject {
    Q_OBJECT
public:
    // examplesFolder: where the example programs lie.
    Tour(MainWindow& window, QString outputFolder, QString examplesFolder);
    // Runs every step; calls back with the exit code when it is over.
    void start(std::function<void(int)> finished);

    // The whole screen as the user would see it: the main window with every dialog, menu and
    // message box over it.
    static QImage snapshot(MainWindow& window);

private:
    struct Modal {
        QString name;                       // picture of the modal window ("" for none)
        std::function<void(QWidget*)> act;  // what the user does in it
    };
    struct Step {
        QString name;                  // the picture's name ("" for none)
        std::function<void()> action;  // may open modal windows (handled by `expect`)
        std::function<bool()> ready;   // waited for before the picture is taken
        int settleMs = 300;
        QList<Modal> modals;           // the windows it opens, in order
    };
    // The rotary edition's walk: Setup in degrees and radians, a program with a move of 90
    // degrees, Display moving the shaft there, and a recording of that move.
    void addRotarySteps(const std::function<bool()>& idle);
    void run();
    void expect(QString name, std::function<void(QWidget*)> act);
    void add(QString name, std::function<void()> action, std::function<bool()> ready = {}, int settleMs = 300);
    void next();
    void check(bool ok, const char* what);
    void shoot(const QString& name);
    void handleModal();
    // Answers a window the way Esc would.
    static void dismiss(QWidget* w);
    static void clickButtonWithText(QWidget* w, const QString& text);
    QString examplePath() const;

    MainWindow& m_window;
    QString m_out;
    QString m_examples;
    QList<Step> m_steps;
    int m_index = 0;
    int m_shots = 0;
    std::function<void(int)> m_finished;
    QList<Modal> m_modals;
    QList<Modal> m_expected;  // for the step added next
    QList<QPointer<QWidget>> m_handled;  // modal windows already taken care of
    int m_failures = 0;
    bool m_busyOp = false;
};

}  // namespace kelvanta
