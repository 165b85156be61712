#include "program/programfile.h"

#include "link/atomicfile.h"
#include "link/prompter.h"
#include "program/programdocument.h"
#include "program/sourcegenerator.h"
#include "setup/settings.h"

#include <QFile>
#include <QFileInfo>

namespace kelvanta {

QByteArray programFileBytes(const QString& text) { return (text + QStringLiteral("\r\n")).toLatin1(); }

bool Save(ProgramDocument& doc, const Settings& settings, Prompter& prompter)
{
    const GeneratedSource source = GetSourceCode(doc, settings, prompter);
    if (!source.completed) {
        prompter.status(QStringLiteral("File ") + doc.FileName + QStringLiteral(" was not saved"),
                        StatusKind::Exclamation);
        return false;
    }
    const QByteArray bytes = programFileBytes(source.text);
    QString why;
    if (!writeWholeFile(doc.FileName, bytes, &why)) {
        prompter.message(QStringLiteral("Error while saving file: ") + why, Icon::Critical, Buttons::OKCancel,
                         QStringLiteral("Error"));
        prompter.status(QStringLiteral("Error saving file ") + doc.FileName, StatusKind::Error);
        return false;
    }
    prompter.status(QStringLiteral("File ") + doc.FileName + QStringLiteral(" saved successfully"),
                    StatusKind::Info);
    doc.markSaved();
    return true;
}

namespace {

// A program file is text whose first line is a controller command (two letters). A picture, a
// setup file ("[Setup]") or a data file ("#...") is not one; a file of blank lines is left to
// the loader, which says that it holds no program.
bool looksLikeProgram(const QByteArray& bytes)
{
    if (bytes.contains('\0'))
        return false;
    for (QByteArray line : bytes.split('\n')) {
        line = line.trimmed();
        while (line.startsWith('>'))
            line = line.mid(1).trimmed();
        if (line.isEmpty() || line == "\r")
            continue;
        const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
        return line.size() >= 2 && letter(line.at(0)) && letter(line.at(1));
    }
    return true;
}

}  // namespace

LoadResult OpenProgram(ProgramDocument& doc, Settings& settings, Prompter& prompter)
{
    const QString title = QStringLiteral("Open Program");
    QFile file(doc.FileName);
    // A pipe or a device is never opened: it could block the open or never end.
    if (file.exists() && !QFileInfo(doc.FileName).isFile()) {
        prompter.message(QStringLiteral("The file ") + doc.FileName +
                             QStringLiteral(" could not be read: it is not a regular file."),
                         Icon::Exclamation, Buttons::OK, title);
        return {};
    }
    if (!file.open(QIODevice::ReadOnly)) {
        prompter.message(QStringLiteral("The file ") + doc.FileName + QStringLiteral(" could not be read: ") +
                             file.errorString(),
                         Icon::Exclamation, Buttons::OK, title);
        return {};
    }
    if (file.size() >= MaxProgramFileSize) {
        prompter.message(QStringLiteral("The file ") + doc.FileName +
                             QStringLiteral(" is too large to be a program file. A program file is smaller than "
                                            "32768 bytes."),
                         Icon::Exclamation, Buttons::OK, title);
        return {};
    }
    const QByteArray bytes = file.read(MaxProgramFileSize);
    if (file.error() != QFileDevice::NoError) {
        prompter.message(QStringLiteral("The file ") + doc.FileName + QStringLiteral(" could not be read: ") +
                             file.errorString(),
                         Icon::Exclamation, Buttons::OK, title);
        return {};
    }
    QByteArray lines = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;  // a UTF-8 byte-order mark
    lines.replace('\r', '\n');
    if (!looksLikeProgram(lines)) {
        prompter.message(QStringLiteral("The file ") + doc.FileName +
                             QStringLiteral(" is not a program file: a program file holds the controller's commands, "
                                            "one a line."),
                         Icon::Exclamation, Buttons::OK, title);
        return {};
    }
    return loadProgramText(doc, bytes, ProgramOrigin::File, settings, prompter);
}

namespace {

// Loads the text; a text that was read is redrawn with the origin's message and row 1 selected.
LoadResult loadText(ProgramDocument& doc, const QString& text, ProgramOrigin origin, Settings& settings,
                    Prompter& prompter)
{
    const LoadResult result = LoadSourceCode(doc, text, origin, settings, prompter);
    if (result.status == LoadResult::Refused)
        return result;
    doc.UpdateGrid(origin == ProgramOrigin::File ? QStringLiteral("Loading") : QStringLiteral("Uploading"));
    doc.SelectRow(1);
    // Loading is not a step to undo; a program just opened from its file has no unsaved change.
    doc.resetHistory();
    if (origin == ProgramOrigin::File)
        doc.markSaved();
    return result;
}

}  // namespace

LoadResult loadProgramText(ProgramDocument& doc, const QByteArray& bytes, ProgramOrigin origin, Settings& settings,
                           Prompter& prompter)
{
    // A file saved by an editor that marks UTF-8 begins with the byte-order mark; it is no part
    // of the program, as in setup and data files.
    static const QByteArray Utf8Bom = QByteArrayLiteral("\xEF\xBB\xBF");
    const QByteArray text = origin == ProgramOrigin::File && bytes.startsWith(Utf8Bom) ? bytes.mid(Utf8Bom.size()) : bytes;
    return loadText(doc, QString::fromLatin1(text), origin, settings, prompter);
}

LoadResult LoadProgram(ProgramDocument& doc, const QByteArray& reply, Settings& settings, Prompter& prompter)
{
    return loadProgramText(doc, reply, ProgramOrigin::Controller, settings, prompter);
}

LoadResult LoadProgram(ProgramDocument& doc, const QString& reply, Settings& settings, Prompter& prompter)
{
    return loadText(doc, reply, ProgramOrigin::Controller, settings, prompter);
}

}  // namespace kelvanta
