#pragma once
// Small motion queries that several functions share (autotune, the display, the recording).

#include "link/link.h"

namespace kelvanta {

// Whether the "In position" output is on: "di" is written and its reply read; a reply of the
// form "IP=...OP=..." gives the output byte at its 14th character (4 characters), and bit 4
// of it is the in-position output. Any other reply, or a failed exchange, gives false.
bool IsInPosition(Link& link);

// The same decision on a reply already read (empty or malformed: false).
bool inPositionFromReply(const QString& reply);

}  // namespace kelvanta
