#pragma once
// What every kelvanta-cli subcommand is written against: its exit codes, the two output
// streams, its entry in the command table and the two ways a command reports failure.

#include <QIODevice>
#include <QString>
#include <QStringList>

namespace kelvanta::cli {

// Exit codes: 0 done (and, for "check", no errors), 1 the check found errors, or the
// controller refused or did not answer, 2 the command could not do its work (bad option,
// unreadable file, stopped load).
enum ExitCode { ExitOk = 0, ExitFindings = 1, ExitRefused = 1, ExitFailure = 2 };

struct Streams {
    QIODevice& out;
    QIODevice& err;

    void print(const QString& text) const { out.write(text.toUtf8()); }
    void error(const QString& text) const { err.write(text.toUtf8()); }
};

struct Command {
    QString name;
    QString summary;  // one line, for the program's help
    QString help;     // the command's own help text (usage, options)
    int (*run)(const QStringList& args, const Streams& io);
};

// "kelvanta-cli COMMAND: ERROR" and where the command's help is; gives ExitFailure.
int usageError(const QString& command, const QString& error, const Streams& io);
// "kelvanta-cli COMMAND: ERROR" for a command the controller (or a file) refused; gives ExitRefused.
int refused(const QString& command, const QString& error, const Streams& io);

}  // namespace kelvanta::cli
