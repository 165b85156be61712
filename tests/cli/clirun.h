/*
 * Runs the command line in-process with two in-memory buffers standing in for its standard output
 * and error. It returns the exit code and both outputs together, and bytesOf reads a written file
 * whole, giving empty bytes when the file cannot be opened.
 */
#pragma once
// Runs kelvanta-cli in-process and captures what it prints.

#include "cli/cliapp.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QStringList>

namespace kelvanta::testing {

struct CliRun {
    int code;
    QByteArray out;
    QByteArray err;
};

inline CliRun runTool(const QStringList& args)
{
    QBuffer out;
    QBuffer err;
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    const int code = kelvanta::cli::runCli(args, out, err);
    return {code, out.data(), err.data()};
}

inline QByteArray bytesOf(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace kelvanta::testing
