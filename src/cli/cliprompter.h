#pragma once
// The command line's prompter: every message and question is written to standard error, each
// question is answered with the one answer chosen on the command line, and warning and error
// status messages are written as well.

#include "link/prompter.h"

#include <QIODevice>

namespace kelvanta::cli {

class CliPrompter : public Prompter {
public:
    CliPrompter(QIODevice& err, bool answerYes) : m_err(err), m_yes(answerYes) {}

    std::optional<QString> input(const QString& prompt, const QString& title, const QString& defaultText) override;
    void status(const QString& text, StatusKind kind) override;
    void beginBusy(const QString&) override {}
    void endBusy() override {}

    int questions = 0;

protected:
    Answer showMessage(const QString& text, Icon icon, Buttons buttons, const QString& title) override;

private:
    void write(const QString& text);

    QIODevice& m_err;
    bool m_yes;
};

}  // namespace kelvanta::cli
