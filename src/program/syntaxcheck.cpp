#include "program/syntaxcheck.h"

#include "link/prompter.h"

namespace kelvanta {

int controllerLineCount(const ProgramLine&) { return 1; }

bool isKnownCommand(const QString&) { return true; }

LineMapTable BuildLineMap(const ProgramLines& lines)
{
    LineMapTable map{};
    int count = 0;
    for (int row = 1; row < ProgramDocument::RowCount; ++row) {
        map[row] = count;
        count += controllerLineCount(lines[row]);
    }
    return map;
}

SyntaxCheckResult CheckSyntax(const ProgramLines& lines, int, Prompter&)
{
    SyntaxCheckResult result;
    result.ok = true;
    result.LineMap = BuildLineMap(lines);
    return result;
}

SyntaxCheckResult CheckSyntax(const ProgramDocument& doc, int myOutput)
{
    return CheckSyntax(doc.Lines, myOutput, doc.prompter());
}

}  // namespace kelvanta
