// Data files: whatever a file holds, opening it ends, and a file that opens is saved so that it
// opens again to the same recording; saved again, it gives the same bytes.
#include "daq/daqfile.h"
#include "daq/samples.h"
#include "fuzzsupport.h"

#include <cmath>
#include <cstdint>

using namespace kelvanta;
using namespace kelvanta::daq;
using namespace kelvanta::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > std::size_t(MaxDataFileSize))
        return 0;
    const QByteArray file(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    // The sample decoder on the raw text, as a live recording gives it.
    QString text = QString::fromLatin1(file);
    QVector<double> table;
    PutValuesInArray(text, table);
    for (const double v : table)
        FUZZ_REQUIRE(v == std::trunc(v) && v >= -2147483648.0 && v <= 2147483647.0, file);

    const OpenResult opened = parseDAQFile(file);
    if (opened.status != OpenResult::Ok)
        return 0;
    const QByteArray saved = DAQFileText(opened.capture, QStringLiteral("L.2.1"));
    const OpenResult reopened = parseDAQFile(saved);
    FUZZ_REQUIRE(reopened.status == OpenResult::Ok, saved);
    FUZZ_REQUIRE(reopened.capture.samples == opened.capture.samples, saved);
    FUZZ_REQUIRE(reopened.capture.type == opened.capture.type, saved);
    FUZZ_REQUIRE(reopened.capture.exponent == opened.capture.exponent, saved);
    FUZZ_REQUIRE(reopened.capture.bore == opened.capture.bore, saved);
    const QByteArray again = DAQFileText(reopened.capture, QStringLiteral("L.2.1"));
    FUZZ_REQUIRE(again == saved, saved + "\n--- became ---\n" + again);
    return 0;
}
