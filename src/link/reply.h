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
