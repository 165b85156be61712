#pragma once
// Reading the controller's replies. A reply ends with its prompt, a line feed followed by '>'.
// The waits block in the port (Port::waitForData) and measure time on the Clock.

#include "link/clock.h"
#include "link/port.h"

#include <QByteArray>
#include <QString>
#include <atomic>

namespace kelvanta {

// The two characters that end every reply.
inline constexpr char Prompt[] = "\n>";

// Collects input until the collected text ends with the prompt or more than timeoutMs have
// passed. `abort`, when given, ends the wait early (checked at least every 100 ms). With
// `fromLastInput` the time-out counts from the last character received instead of the start,
// so a long transfer that keeps coming is not cut off.
QByteArray collectReply(Port& port, Clock& clock, int timeoutMs, const std::atomic<bool>* abort = nullptr,
                        bool fromLastInput = false);

// What may still be on its way to the tool, which decides how long emptying the input waits.
enum class LineState {
    Settled,   // the last reply ended at its prompt and nothing was sent since
    Arriving,  // input came without its prompt, or the port was just opened: wait for quiet
    Awaiting,  // a command went out and nothing of its answer has come yet
};
// After an exchange: the state its collected text leaves the line in.
LineState lineStateAfter(const QByteArray& collected, LineState before);

// Discards waiting and arriving input, waiting only as long as something may still come:
// nothing at all when the line is Settled and no input waits; otherwise until the line has
// been quiet for a few character times, and for a command's answer that has not begun, until
// it begins, at most 100 ms in all. With `holdMs` it first discards for that long (a pause in
// which answers are expected and not wanted) and then as above, at most 100 ms beyond.
// Leaves `state` Settled unless the line was still talking when the time was up.
void emptyInput(Port& port, Clock& clock, LineState& state, int holdMs = 0);

struct NormalisedReply {
    QString text;
    bool banner = false;  // the controller's start-up banner: the reply is the next one
};

// Turns the collected text into the reply by the first rule that applies:
//   no '>' at all, or only the prompt:                 empty;
//   begins with the prompt (a late prompt first):       drop 4 characters in front and 1 behind;
//   a blank second character and '>' in the last 3:    drop 2 in front and 3 behind;
//   line feed and a capital letter:                     drop 1 in front and 1 behind;
//   contains "Kelvanta" (the start-up banner):          banner, read again;
//   anything else:                                      empty.
// A text too short for the characters a rule drops gives an empty reply.
NormalisedReply normaliseReply(const QByteArray& raw);

}  // namespace kelvanta
