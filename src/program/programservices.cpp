/*
 * Binds the five ProgramServices slots to the program library, passing settings() into each call.
 * The table is built on the first call, and every caller shares that one object.
 */
#include "program/programservices.h"

#include "link/prompter.h"
#include "program/programdocument.h"
#include "program/programfile.h"
#include "program/sourcegenerator.h"
#include "program/syntaxcheck.h"
#include "program/syntaxwarnings.h"
#include "setup/settings.h"

namespace kelvanta {

ProgramServices& programServices()
{
    static ProgramServices services{
        [](const ProgramDocument& doc, Prompter& prompter) {
            return GetSourceCode(doc, settings(), prompter).text;
        },
        [](ProgramDocument& doc, int mode, Prompter& prompter, QStringList* log) {
            const SyntaxCheckResult r = CheckSyntax(doc.Lines, mode, prompter);
            // The result is stored on the document as well as returned, so CorrectSyntax follows
            // the latest check.
            doc.CorrectSyntax = r.ok;
            if (log) {
                *log = r.errorLog;
                // Warnings come after the errors and never stop a download.
                if (mode == 2)
                    *log << syntaxWarnings(doc.Lines, settings());
            }
            return r.ok;
        },
        [](ProgramDocument& doc, Prompter& prompter) { return Save(doc, settings(), prompter); },
        [](ProgramDocument& doc, Prompter& prompter) {
            // Any status other than Refused counts as success, for open and load alike.
            return OpenProgram(doc, settings(), prompter).status != LoadResult::Refused;
        },
        [](ProgramDocument& doc, const QString& listing, Prompter& prompter) {
            return LoadProgram(doc, listing, settings(), prompter).status != LoadResult::Refused;
        },
    };
    return services;
}

}  // namespace kelvanta
