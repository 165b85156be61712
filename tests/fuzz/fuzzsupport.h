#pragma once
// What the fuzz targets share: a prompter that answers every question the same way, and the
// check that stops a run when a property does not hold (an abort the fuzzer reports, and a
// failed replay under ctest).

#include "link/prompter.h"

#include <cstdio>
#include <cstdlib>

namespace kelvanta::fuzz {

class FixedPrompter : public Prompter {
public:
    explicit FixedPrompter(Answer answer = Answer::Yes) : m_answer(answer) {}
    std::optional<QString> input(const QString&, const QString&, const QString& defaultText) override
    {
        return defaultText;
    }
    void status(const QString&, StatusKind) override {}
    void beginBusy(const QString&) override {}
    void endBusy() override {}
    int asked = 0;

protected:
    Answer showMessage(const QString&, Icon, Buttons buttons, const QString&) override
    {
        ++asked;
        if (m_answer == Answer::Yes && buttons != Buttons::YesNo && buttons != Buttons::YesNoCancel)
            return dismissAnswer(buttons);
        return m_answer;
    }

private:
    Answer m_answer;
};

// Stops with the property that failed.
[[noreturn]] inline void propertyFailed(const char* what, const QByteArray& detail = {})
{
    // The whole detail, NUL bytes included: a fuzzed text may hold them.
    std::fprintf(stderr, "property failed: %s\n", what);
    std::fwrite(detail.constData(), 1, static_cast<std::size_t>(detail.size()), stderr);
    std::fputc('\n', stderr);
    std::abort();
}

#define FUZZ_REQUIRE(condition, detail)              \
    do {                                             \
        if (!(condition))                            \
            ::kelvanta::fuzz::propertyFailed(#condition, detail); \
    } while (false)

}  // namespace kelvanta::fuzz
