/*
 * Carries out manual motion and fault-history operations as command-and-reply exchanges on a Link,
 * for callers on the controller's thread. Moves and homing share startMotion, which sends "s", an
 * optional motion command and "g", keeps the first failure, and reads the actual position when the
 * start is in doubt. WaitForMotionEnd and StopAndSettle poll the "dR" status word after a start or
 * a stop. Fault-history replies are turned into text, and CarrierKnowledge keeps, across reads,
 * which history entries came from manual moves by matching snapshots taken right after each such
 * fault against later histories.
 */
#include "display/manualmotion.h"

#include "display/monitoring.h"
#include "link/encodings.h"
#include "link/motion.h"
#include "link/programtransfer.h"
#include "link/statuspoll.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace kelvanta {

namespace {

// True only when the command was written and its acknowledgement was read; no acknowledgement is
// awaited after a failed write.
bool sendAndAcknowledge(Link& link, const QString& command)
{
    return link.WriteCommand(command) && link.ReceiveResponse();
}

// Why `command` failed: the link's own text when it has one, never an empty reason.
QString failureOf(const Link& link, const QString& command)
{
    return link.CommErrorText.isEmpty() ? QStringLiteral("The controller did not acknowledge \"%1\".").arg(command)
                                        : link.CommErrorText;
}

// Asks "p" and keeps only the actual position; nothing when the write fails or the reply does not
// decode as positions.
std::optional<qint32> actualPosition(Link& link)
{
    if (!link.WriteCommand(QStringLiteral("p")))
        return std::nullopt;
    if (const auto positions = decodePositions(link.ReadReply()))
        return positions->actual;
    return std::nullopt;
}

// "s", the command that says what to do, then "g". The first failure is kept; once "g" has
// been written the carrier may be moving even when no acknowledgement came.
void startMotion(Link& link, const QString& command, MoveResult& result)
{
    // An empty command is skipped, so StartMove sends only "s" and "g". A failed "s" does not stop
    // the sequence: the command and "g" still go out, and only the first failure's text is kept.
    for (const QString& c : {QStringLiteral("s"), command})
        if (!c.isEmpty() && !sendAndAcknowledge(link, c) && result.error.isEmpty())
            result.error = failureOf(link, c);
    const bool written = link.WriteCommand(QStringLiteral("g"));
    const bool acknowledged = written && link.ReceiveResponse();
    if (!acknowledged && result.error.isEmpty())
        result.error = failureOf(link, QStringLiteral("g"));
    // Started only when every step was acknowledged. Any failure with "g" written counts as
    // possibly moving, even when "g" itself was acknowledged and an earlier "s" failed.
    result.started = result.error.isEmpty();
    result.mayBeMoving = written && !result.started;
    // The position is read only in that doubtful case, for the message that tells where the
    // carrier was.
    if (result.mayBeMoving)
        result.actual = actualPosition(link);
}

}  // namespace

// The rounding and range rules are entirely those of the settings' shownDistanceToWholeCounts.
std::optional<qint32> moveTargetCounts(double shown, const Settings& settings)
{
    return settings.shownDistanceToWholeCounts(shown);
}

MoveResult StartMove(Link& link, qint32 target)
{
    // Matches a "p" reply with "CP=" at the start and exactly eight characters after the last
    // "AP="; the commanded value is then cut from the eight characters after "CP=".
    static const QRegularExpression readBack(QStringLiteral("^CP=.*AP=.{8}$"),
                                             QRegularExpression::DotMatchesEverythingOption);
    MoveResult result;
    // Each attempt writes the target again and reads it back. A reply that does not match, or a
    // read-back that differs, tries once more, up to 6 times. A failed write ends at once with the
    // link's error text.
    for (int attempt = 0; attempt < 6; ++attempt) {
        ++result.tries;
        if (!link.WriteCommand(QStringLiteral("P") + GetHex(target))) {
            result.error = link.CommErrorText;
            return result;
        }
        // The acknowledgement of "P" is read but its outcome is not checked: only the read-back
        // decides.
        link.ReceiveResponse();
        if (!link.WriteCommand(QStringLiteral("p"))) {
            result.error = link.CommErrorText;
            return result;
        }
        const QString reply = link.ReadReply();
        if (!readBack.match(reply).hasMatch())
            continue;
        // For example "CP=00000064..." gives 100. The value is kept so the final message can quote
        // the last one seen.
        result.lastReadBack = hexCounts(reply.mid(3, 8));
        if (result.lastReadBack != target)
            continue;
        // Only a matching read-back starts motion; tries then tells how many writes it took.
        startMotion(link, QString(), result);
        return result;
    }
    // After 6 unconfirmed attempts: quotes the last read-back when one decoded, else a plain
    // failure. Nothing that starts motion was sent.
    result.error = result.lastReadBack
                       ? QStringLiteral("The controller read back %1 counts instead of the target %2 counts.")
                             .arg(*result.lastReadBack)
                             .arg(target)
                       : QStringLiteral("The controller did not confirm the target position.");
    return result;
}

// Each loop sleeps 100 ms first, then asks "dR". Cancel is checked both before and after the poll,
// so a cancel during the exchange ends the wait without that reply being judged.
MotionEnd WaitForMotionEnd(Link& link, int timeoutMs, int silentLimitMs)
{
    MotionEnd end;
    Clock& clock = link.clock();
    const qint64 start = clock.nowMs();
    qint64 lastAnswer = start;
    for (;;) {
        clock.sleepMs(100);
        if (link.CancelRequested) {
            end.cancelled = true;
            break;
        }
        bool executing = true;
        bool answered = false;
        if (link.WriteCommand(QStringLiteral("dR"))) {
            const QString dR = link.ReadReply();
            if (dR.startsWith(QLatin1String("SR="))) {
                answered = true;
                lastAnswer = clock.nowMs();
                const quint16 w = statusWord(dR);
                // Any of bits 3, 4, 5 or 7 set means the controller still reports motion; bit 9
                // ends the wait as an error.
                executing = (w & ((1 << 3) | (1 << 4) | (1 << 5) | (1 << 7))) != 0;
                if (w & (1 << 9)) {
                    end.error = true;
                    break;
                }
            }
        }
        // A port that is gone, or a controller that keeps silent, is noticed within seconds.
        if (!answered && (!link.PortConnected || clock.nowMs() - lastAnswer >= silentLimitMs)) {
            // This exit skips the final position read, so actual stays empty. lastAnswer starts at
            // the wait's start, so with the default 2500 ms a controller that never answers is
            // given up after about 2.5 s.
            end.answered = false;
            return end;
        }
        if (link.CancelRequested) {
            end.cancelled = true;
            break;
        }
        // Ending in position needs a fresh answer showing no motion and IsInPosition's own
        // confirmation as well.
        if (answered && !executing && IsInPosition(link)) {
            end.inPosition = true;
            break;
        }
        // Measured from the start of the wait, not from the last answer: with timeoutMs 5000 the
        // loop gives up after about 5 s even while the controller keeps answering.
        if (clock.nowMs() - start >= timeoutMs) {
            end.timedOut = true;
            break;
        }
    }
    // Every end reached by break (in position, error, timeout, cancel) reads where the carrier
    // stands.
    end.actual = actualPosition(link);
    return end;
}

StopResult StopAndSettle(Link& link, int settleMs)
{
    StopResult r;
    // The stop goes out even after a cancel: the flag ends waits, not this.
    const bool cancelled = link.CancelRequested.exchange(false);
    r.acknowledged = StopMotion(link);
    Clock& clock = link.clock();
    const qint64 start = clock.nowMs();
    // A do-while, so even with settleMs 0 the status is asked once. Polls run 50 ms apart; a reply
    // with none of the motion bits set ends as still, and a lost port ends early with still false.
    do {
        if (link.WriteCommand(QStringLiteral("dR"))) {
            const QString dR = link.ReadReply();
            if (dR.startsWith(QLatin1String("SR="))
                && (statusWord(dR) & ((1 << 3) | (1 << 4) | (1 << 5) | (1 << 7))) == 0) {
                r.still = true;
                break;
            }
        }
        if (!link.PortConnected)
            break;
        clock.sleepMs(50);
    } while (clock.nowMs() - start < settleMs);
    r.actual = actualPosition(link);
    link.CancelRequested = cancelled;
    return r;
}

bool JogStart(Link& link, bool forward)
{
    // Both commands go out even when "s" fails; true only when both were acknowledged.
    const bool ok = sendAndAcknowledge(link, QStringLiteral("s"));
    return sendAndAcknowledge(link, forward ? QStringLiteral("e1") : QStringLiteral("e0")) && ok;
}

bool StopMotion(Link& link)
{
    return sendAndAcknowledge(link, QStringLiteral("x"));
}

MoveResult StartHoming(Link& link, int direction)
{
    MoveResult result;
    result.tries = 1;
    // Any direction other than 1 sends "h0".
    startMotion(link, QStringLiteral("h") + QString::number(direction == 1 ? 1 : 0), result);
    return result;
}

std::optional<qint32> ReadDefaultSpeed(Link& link)
{
    if (!link.WriteCommand(QStringLiteral("ds")))
        return std::nullopt;
    const QString reply = link.ReadReply();
    // Needs at least four characters with "=" as the third; the rest, trimmed, must be one to
    // eight hexadecimal digits.
    if (reply.size() < 4 || reply.at(2) != QLatin1Char('='))
        return std::nullopt;
    return hexCounts(reply.mid(3).trimmed());
}

bool ResetController(Link& link)
{
    // The result depends only on whether "Q" was written; the banner read, the flush and the
    // acknowledgement of "s" are not checked.
    const bool written = link.WriteCommand(QStringLiteral("Q"));
    if (written) {
        // Waits 3000 ms on the link's clock before reading the banner. The input is then emptied,
        // so nothing left of the banner is read as the reply to "s".
        link.clock().sleepMs(3000);
        link.ReceiveResponse();  // the banner, up to its prompt
        link.EmptyInputBuffer();
    }
    sendAndAcknowledge(link, QStringLiteral("s"));
    return written;
}

QString definePositionZeroProgram()
{
    // Three program lines, each ended by a carriage return, wrapped by downloadFrame into the text
    // written to the controller.
    return downloadFrame(QStringLiteral("DP0\rST\rEN\r"));
}

bool DefinePositionZero(Link& link)
{
    if (!link.PortConnected) {
        link.CommErrorText = NotConnectedText;
        return false;
    }
    if (!link.WriteCommand(definePositionZeroProgram()))
        return false;
    // Input left over from the download is dropped before "s" and "r". "r" is sent even when "s"
    // was not acknowledged, and the result needs both.
    link.EmptyInputBuffer();
    const bool ok = sendAndAcknowledge(link, QStringLiteral("s"));
    return sendAndAcknowledge(link, QStringLiteral("r")) && ok;
}

QString faultText(QChar code)
{
    // Indexed by the code's digit; entry 0 is never reached because "0" returns empty first.
    static const char* const texts[] = {nullptr,
                                        "01-ADC conversion fault",
                                        "02-Brake current fault",
                                        "03-Position fault",
                                        "04-Reverse position limit",
                                        "05-Forward position limit",
                                        "06-Maximum speed fault",
                                        "07-Speed following error",
                                        "08-ENABLE fault",
                                        "09-IN-POSITION TIMEOUT fault",
                                        "0A-Current Following Fault"};
    if (code == u'0')
        return QString();
    // '1' to '9' index the table directly; only uppercase 'A' gives entry 10, so 'a' or 'B' falls
    // through, e.g. 'B' gives "B -unknown fault".
    if (code >= u'1' && code <= u'9')
        return QString::fromLatin1(texts[code.unicode() - '0']);
    if (code == u'A')
        return QString::fromLatin1(texts[10]);
    return QString(code) + QStringLiteral(" -unknown fault");
}

std::optional<QStringList> decodeFaultHistory(const QString& reply, bool withPrograms, const QList<int>& manualEntries)
{
    // The fault field is "FH=" followed by 16 codes; a shorter reply yields fewer codes.
    const QString faults = reply.left(19);
    if (!faults.startsWith(QLatin1String("FH=")))
        return std::nullopt;
    const QString programs = withPrograms ? reply.mid(22) : QString();
    QStringList lines;
    // Walks from the last character back to index 3, so the newest code comes first. k - 4 turns
    // the position into the entry number: the character at index 18 (k 19) is entry 15, the
    // newest. Codes of "0" give no line.
    for (qsizetype k = faults.size(); k >= 4; --k) {
        const QString text = faultText(faults.at(k - 1));
        if (text.isEmpty())
            continue;
        // The program digit is taken from the same index in the program field as the code in the
        // fault field; when the program field is too short, no digit follows " at program #".
        if (withPrograms && manualEntries.contains(int(k - 4)))
            lines << text + QStringLiteral(" during a manual move");
        else if (withPrograms)
            lines << text + QStringLiteral(" at program #") + (k <= programs.size() ? QString(programs.at(k - 1)) : QString());
        else
            lines << text;
    }
    return lines;
}

FaultHistoryResult ReadFaultHistory(Link& link)
{
    FaultHistoryResult r;
    // The history's layout depends on the firmware.
    link.EnsureFirmwareVersion();
    r.supports125 = link.FirmwareSupports125;
    // No manual entries are passed here, so with program digits every line ends with " at program
    // #".
    if (!link.SendCommand(QStringLiteral("dQ"))) {
        r.error = link.CommErrorText;
        return r;
    }
    r.sent = true;
    const QString reply = link.ReadReply();
    const auto lines = decodeFaultHistory(reply, link.FirmwareSupports125);
    if (!lines) {
        // An empty reply reports the link's error. A non-empty reply that is not a fault history
        // leaves error empty, with sent true and available false.
        r.error = reply.isEmpty() ? link.CommErrorText : QString();
        return r;
    }
    r.available = true;
    r.lines = *lines;
    r.reply = reply;
    // The 16 codes without "FH=", oldest first, so back() is the newest.
    r.codes = reply.left(19).mid(3);
    // The program digits line up with the fault field, its "FH=" included.
    if (link.FirmwareSupports125)
        r.programs = reply.mid(22).mid(3, r.codes.size());
    // The same texts without any program suffix.
    if (const auto plain = decodeFaultHistory(reply, false))
        r.faults = *plain;
    return r;
}

bool faultLosesPosition(QChar code) { return code == u'3'; }

bool CarrierKnowledge::notePositionLost(const FaultHistoryResult& history)
{
    // An empty code list counts as "0", which never loses the position.
    const QChar newest = history.codes.isEmpty() ? QChar(u'0') : history.codes.back();
    if (!history.available || !faultLosesPosition(newest))
        return false;
    positionUnknown = true;
    unknownCause = QStringLiteral("the controller reported ") + faultText(newest);
    return true;
}

void CarrierKnowledge::noteManualFault(const FaultHistoryResult& history)
{
    // Only a history whose newest code is a fault is kept, as a snapshot of codes and programs
    // right after that fault.
    if (!history.available || history.codes.isEmpty() || history.codes.back() == u'0')
        return;
    m_manual.append({history.codes, history.programs});
}

QList<int> CarrierKnowledge::manualEntries(const FaultHistoryResult& history)
{
    QList<int> entries;
    if (!history.available)
        return entries;
    const qsizetype size = history.codes.size();
    QList<Record> kept;
    for (const Record& r : std::as_const(m_manual)) {
        // A history of another length cannot be lined up, so the record is dropped.
        if (r.codes.size() != size)
            continue;
        // The smallest shift that lines the record up with the history: the faults since.
        for (qsizetype later = 0; later < size; ++later) {
            // Each later fault pushes one code off the oldest end and adds one at the newest.
            // After `later` faults, the record's codes from index `later` equal the history's
            // first size - later codes, and its fault sits at entry size - 1 - later. Example: 16
            // codes and two faults since gives entry 13. A record with no matching shift is not
            // kept.
            if (r.codes.mid(later) == history.codes.left(size - later)
                && r.programs.mid(later) == history.programs.left(r.programs.size() - later)) {
                entries << int(size - 1 - later);
                kept << r;
                break;
            }
        }
    }
    // Dropped records are gone for good; no later history can restore them.
    m_manual = kept;
    return entries;
}

bool ClearFaultHistory(Link& link)
{
    // False when "eQ" could not be sent; CommErrorText then holds the link's reason.
    if (!link.SendCommand(QStringLiteral("eQ")))
        return false;
    // Deleted only when the controller acknowledged it; without the acknowledgement the
    // command reached it, and the history may be gone all the same.
    if (link.ReceiveResponse())
        return true;
    // Appended to the link's text, so the report that follows tells the user the history may
    // already be gone.
    link.CommErrorText += QStringLiteral(" The fault history may have been deleted all the same: read it again to see.");
    return false;
}

}  // namespace kelvanta
