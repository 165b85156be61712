// The replies the Display window and the settings upload decode, as text: whatever the
// controller answers, decoding ends without undefined behaviour (the sanitizers' part), a
// decoded number is what its digits say, and no garbled number changes a setting into one it
// cannot have.
#include "display/manualmotion.h"
#include "display/monitoring.h"
#include "fuzzsupport.h"
#include "link/statuspoll.h"
#include "setup/appinfo.h"
#include "setup/settings.h"
#include "setup/settingstransfer.h"
#include "setup/setupform.h"

#include <cmath>
#include <cstdint>

using namespace kelvanta;
using namespace kelvanta::fuzz;

namespace {

// The settings upload's questions, in the order it asks them.
const char* const Queries[] = {"dU", "dO", "db", "dk", "dD", "ds", "t", "ta", "td", "dB", "dh",
                               "dw", "dP", "dI", "dV", "dt", "dE", "dm", "c"};

bool allHex(const QString& text)
{
    for (const QChar c : text)
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f')))
            return false;
    return !text.isEmpty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    // The first byte chooses the edition and bore; the rest are replies separated by 0x00.
    const int choice = data[0];
    const QList<QByteArray> pieces =
        QByteArray(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1)).split('\0');

    for (const QByteArray& piece : pieces) {
        const QString reply = QString::fromLatin1(piece);
        if (const auto counts = hexCounts(reply)) {
            FUZZ_REQUIRE(allHex(reply.trimmed()), piece);
        }
        if (const auto p = decodePositions(reply)) {
            FUZZ_REQUIRE(hexCounts(reply.right(8)) == p->actual, piece);
            FUZZ_REQUIRE(hexCounts(reply.mid(3, 8)) == p->commanded, piece);
        }
        decodeIo(reply);
        for (const char* letters : {"BC", "PE"}) {
            if (const auto v = decodeField(reply, QLatin1String(letters))) {
                const double mA = brakeCurrentMilliamps(*v, choice & 1);
                FUZZ_REQUIRE(std::isfinite(mA), piece);
                formatBrakeCurrent(mA);
            }
        }
        decodeFaultHistory(reply, choice & 2);
        decodeRunState(reply, reply);
        if (isStatusWordReply(reply))
            FUZZ_REQUIRE(allHex(reply.mid(3, 4)), piece);
    }

    // The settings upload, each question answered with the next piece.
    Settings settings;
    prepareStartSettings(settings, choice & 4 ? Edition::Rotary : Edition::Linear);
    FixedPrompter prompter(Answer::Yes);
    SetupForm form(settings, prompter);
    SettingsReplies replies;
    replies.ok = choice & 8;
    replies.monitoring = true;
    qsizetype next = 0;
    for (const char* q : Queries)
        replies.replies.append({QLatin1String(q), next < pieces.size() ? QString::fromLatin1(pieces[next++]) : QString()});
    applySettingsReplies(form, replies, QStringLiteral("Kelvan.ini"));
    FUZZ_REQUIRE(std::isfinite(settings.DistancePerCount) && settings.DistancePerCount > 0,
                 QByteArray::number(settings.DistancePerCount));
    return 0;
}
