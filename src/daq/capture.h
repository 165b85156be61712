#pragma once
// The recorded move, as operations over the link: arm the recording and set its period, move
// the actuator while the controller samples, then fetch and decode the samples. Each phase is
// a plain synchronous function run on the controller thread (or the command line's thread);
// the window puts the motion warning and the stand-by window between them.

#include "daq/daqfile.h"
#include "daq/samples.h"

#include <QString>
#include <atomic>

namespace kelvanta {
class Link;
struct Settings;
}

namespace kelvanta::daq {

struct CaptureRequest {
    int type = Position;
    int exponent = 5;
    double positionCounts = 0;  // the absolute target, encoder counts
    double speedCounts = 0;     // the speed, counts per second
};

// The entries of the window before anything is sent: a message for the user, or "" when the
// position and speed can be used.
QString checkCaptureFields(const QString& positionText, const QString& speedText);

// The request against the settings in force, before anything is sent: the target must lie
// within the stroke and the software limits, and the speed must come to at least one count
// per second and fit the controller's numbers. A message for the user, or "".
QString checkCaptureRequest(const CaptureRequest& request, const Settings& settings);

struct PhaseResult {
    bool ok = false;
    QString message;        // for a message box (exclamation); empty: nothing to say
    bool reported = false;  // the link reported the failure itself
};

// Sets the speed, arms the recording, sets the period and checks the ramp times.
PhaseResult armCapture(Link& link, const CaptureRequest& request);

// Moves to the target and waits until the recording has ended and the carrier is in position,
// or until `stop` (or the link's cancel flag) is set: the stop sends "X". A controller that
// stops answering for `silentLimitMs`, or whose port is gone, ends the wait as well, after a
// stop is tried.
PhaseResult moveAndRecord(Link& link, const CaptureRequest& request, const std::atomic<bool>* stop,
                          int silentLimitMs = 2500);

// Asks for the samples ("u0" or "u1") and collects them; a cancel ends the transfer ("x") and
// keeps what came. A transfer cut short otherwise (the controller went away, the time limit
// ran out) gives nothing, with CommErrorText saying so. `received` (when given) is pointed at the link's count of characters
// received, so a progress window can follow it.
QString fetchSamples(Link& link, int type, std::atomic<std::atomic<qint64>*>* received = nullptr);

// Decodes the fetched text into the capture's samples.
PhaseResult decodeSamples(QString text, Capture& capture);

}  // namespace kelvanta::daq
