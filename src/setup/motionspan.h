#pragma once
// Where the carrier may be sent: from the start of the stroke to its end, narrowed to the
// software limits while they are on. Every target of a move (the Display window's Move, a
// recorded move, the command line's move and capture) passes the one check here before
// anything goes to the controller; Check Syntax and Download warn about program lines with
// the same bounds.

#include <QString>

namespace kelvanta {

class Link;
struct Settings;

// The allowed span in encoder counts. `known` is false when neither a stroke nor software
// limits are set: then nothing can be said and every target passes.
struct MotionSpan {
    bool known = false;
    bool limited = false;  // the software limits narrow the stroke
    double lowCounts = 0;
    double highCounts = 0;
};
MotionSpan motionSpan(const Settings& settings);

// Empty when an absolute target (in counts, as it would be sent) lies inside the span;
// otherwise the message for the user, naming the target and the allowed span in the
// current distance unit.
QString motionTargetProblem(double targetCounts, const Settings& settings);

// Reads the controller's stroke ("dk") and limits ("dm") into `settings` (whose bore must
// already be chosen), so that a command working without the Setup window checks against the
// settings the controller holds. False, with the settings unchanged, when a reply is missing.
bool readStrokeAndLimits(Link& link, Settings& settings);
// As above, with the stroke reply ("dk") already at hand (the link check's): only "dm" is asked.
bool readStrokeAndLimits(Link& link, Settings& settings, const QString& strokeReply);

}  // namespace kelvanta
