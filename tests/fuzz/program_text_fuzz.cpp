// Program text, as a file or a listing holds it, through the loader, the generator, the syntax
// check and the line descriptions. The tool's own output is a fixed point: what it saves,
// reopened and saved again, gives the same bytes.
#include "fuzzsupport.h"
#include "link/variablenames.h"
#include "program/linedescription.h"
#include "program/programdocument.h"
#include "program/programfile.h"
#include "program/sourcegenerator.h"
#include "program/sourceloader.h"
#include "program/syntaxcheck.h"
#include "setup/settings.h"

#include <cstdint>

using namespace kelvanta;
using namespace kelvanta::fuzz;

namespace {

Settings settingsFor(int choice)
{
    Settings s;
    s.edition = choice & 4 ? Edition::Rotary : Edition::Linear;
    s.BoreIndex = static_cast<qint16>(choice & 1);
    FixedPrompter quiet(Answer::No);
    Bore_Select(s, quiet, QString());
    s.chooseSpeedUnit(0);
    s.chooseDistanceUnit(choice & 2 ? 1 : 0);
    s.chooseTimeUnit(0);
    return s;
}

// Loads the text into a fresh document; the generated text when loading and generating went
// through, else nothing.
std::optional<QString> saveOf(const QByteArray& bytes, ProgramOrigin origin, Settings& settings, Answer answer,
                              bool describe)
{
    FixedPrompter prompter(answer);
    LineClipboard clipboard;
    ProgramDocument doc(prompter, clipboard);
    const LoadResult loaded = LoadSourceCode(doc, QString::fromLatin1(bytes), origin, settings, prompter);
    if (describe) {
        CheckSyntax(doc.Lines, 0, prompter);
        for (int row = ProgramDocument::FirstRow; row <= ProgramDocument::LastRow; ++row) {
            GetLineDescription(doc.Lines[row], settings);
            GetLineIconIndex(doc.Lines[row]);
        }
    }
    if (loaded.status == LoadResult::Refused)
        return std::nullopt;
    const GeneratedSource source = GetSourceCode(doc, settings, prompter);
    if (!source.completed)
        return std::nullopt;
    return source.text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool names = (InitVariableNames(), true);
    (void)names;
    if (size < 1 || size >= std::size_t(MaxProgramFileSize))
        return 0;
    // The first byte chooses the settings, the origin and the answers to the questions.
    const int choice = data[0];
    const QByteArray text(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    Settings settings = settingsFor(choice);
    const ProgramOrigin origin = choice & 8 ? ProgramOrigin::Controller : ProgramOrigin::File;
    const Answer answer = choice & 16 ? Answer::No : Answer::Yes;

    const std::optional<QString> first = saveOf(text, origin, settings, answer, true);
    if (!first)
        return 0;
    const QByteArray file = programFileBytes(*first);
    FUZZ_REQUIRE(first->endsWith(QLatin1String("EN\r")), file);
    // Reopened (as a file) and saved again: the same bytes, whatever is answered.
    Settings again = settingsFor(choice);
    const std::optional<QString> second = saveOf(file, ProgramOrigin::File, again, answer, false);
    FUZZ_REQUIRE(second.has_value(), file);
    FUZZ_REQUIRE(programFileBytes(*second) == file, file + "\n--- became ---\n" + programFileBytes(*second));
    return 0;
}
