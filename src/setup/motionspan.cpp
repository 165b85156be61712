/*
 * Works out the allowed carrier span in encoder counts from the stroke and the software limits,
 * turns a target outside it into a message for the user, and fills those settings from the
 * controller's replies. motionSpan is recomputed from the settings on each check, so it follows
 * any change to the stroke, the limits or the bore. readStrokeAndLimits asks for "dk" and then
 * "dm" and converts the replies with the settings' count scale, so the bore must be applied first.
 */
#include "setup/motionspan.h"

#include "link/encodings.h"
#include "link/link.h"
#include "setup/settings.h"
#include "setup/units.h"

#include <algorithm>
#include <cmath>

namespace kelvanta {

MotionSpan motionSpan(const Settings& s)
{
    MotionSpan span;
    // No distance per count yet: nothing can be checked.
    if (const double perBaseUnit = s.distanceToCounts(1); !std::isfinite(perBaseUnit) || perBaseUnit <= 0)
        return span;
    // A stroke alone gives the span 0 to the stroke in counts.
    if (s.StrokeLength > 0) {
        span.known = true;
        span.lowCounts = 0;
        span.highCounts = s.distanceToCounts(s.StrokeLength);
    }
    // The limits count only when they are on and forward lies above reverse.
    if (s.SoftLimits && s.ForwardLimit > s.ReverseLimit) {
        const double reverse = s.distanceToCounts(s.ReverseLimit);
        const double forward = s.distanceToCounts(s.ForwardLimit);
        if (!span.known) {
            span.lowCounts = reverse;
            span.highCounts = forward;
            span.known = span.limited = true;
        } else if (reverse > span.lowCounts + 0.5 || forward < span.highCounts - 0.5) {
            // Limits set at the ends of the stroke (give or take a count) narrow nothing.
            span.lowCounts = std::max(span.lowCounts, reverse);
            // The span is the overlap: a stroke of 0 to 10000 counts with limits of 500 to 12000
            // gives 500 to 10000, marked as limited.
            span.highCounts = std::min(span.highCounts, forward);
            span.limited = true;
        }
    }
    return span;
}

QString motionTargetProblem(double targetCounts, const Settings& s)
{
    const MotionSpan span = motionSpan(s);
    const auto shown = [&s](double counts) {
        const double v = s.countsToShownDistance(counts);
        // Very large values are shown in general notation to six digits instead of in the unit's
        // format.
        return std::abs(v) < 1e9 ? formatUnitValue(v, s.DistanceUnit.format) : QString::number(v, 'g', 6);
    };
    // A non-finite target is refused even when the span is unknown.
    if (!std::isfinite(targetCounts))
        return QStringLiteral("The target is not a position.");
    if (!span.known)
        return QString();
    // A target typed at the very end of the span rounds to the nearest count.
    if (targetCounts >= span.lowCounts - 0.5 && targetCounts <= span.highCounts + 0.5)
        return QString();
    const QString unit = s.DistanceUnit.name;
    return QStringLiteral("The target %1 %2 lies outside the %3: the carrier can be sent from %4 to %5 %2.")
        .arg(shown(targetCounts), unit,
             span.limited ? QStringLiteral("software limits") : QStringLiteral("stroke"),
             shown(span.lowCounts), shown(span.highCounts));
}

bool readStrokeAndLimits(Link& link, Settings& s)
{
    if (!link.WriteCommand(QStringLiteral("dk")))
        return false;
    return readStrokeAndLimits(link, s, link.ReadReply());
}

bool readStrokeAndLimits(Link& link, Settings& s, const QString& dk)
{
    // Without "SK" in the stroke reply, nothing is asked and nothing is changed.
    if (!dk.contains(QLatin1String("SK")))
        return false;
    if (!link.WriteCommand(QStringLiteral("dm")))
        return false;
    const QString dm = link.ReadReply();
    // The replies are checked before any field is written, so a failure leaves all four settings
    // as they were.
    if (dm.size() < 35)
        return false;
    s.StrokeLength = s.countsToBaseDistance(GetDec(dk.mid(3)));
    s.ReverseLimit = float(s.countsToBaseDistance(GetDec(dm.mid(3, 8))));
    s.ForwardLimit = float(s.countsToBaseDistance(GetDec(dm.mid(17, 8))));
    // Where the soft-limit flag is read from depends on whether "SW" appears in the reply. Any
    // nonzero value turns the limits on.
    s.SoftLimits = GetDec(dm.contains(QLatin1String("SW")) ? dm.mid(55, 4) : dm.mid(31, 4)) != 0;
    return true;
}

}  // namespace kelvanta
