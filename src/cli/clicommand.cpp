/*
 * Reports a command's failure on the error stream as "kelvanta-cli COMMAND: ERROR"; usageError
 * adds a pointer to the command's help and gives ExitFailure, while refused gives ExitRefused.
 */
#include "cli/clicommand.h"

namespace kelvanta::cli {

int usageError(const QString& command, const QString& error, const Streams& io)
{
    io.error(QStringLiteral("kelvanta-cli %1: %2\nTry 'kelvanta-cli %1 --help'.\n").arg(command, error));
    return ExitFailure;
}

int refused(const QString& command, const QString& error, const Streams& io)
{
    io.error(QStringLiteral("kelvanta-cli %1: %2\n").arg(command, error));
    return ExitRefused;
}

}  // namespace kelvanta::cli
