#pragma once
// What the tool knows the controller's stored locations (0 to 9) hold: the program it last
// downloaded to a location or uploaded from it, as it went over the line. It lasts as long as
// the connection. Transfers run on the controller thread; any thread may ask.

#include <QString>

namespace kelvanta {

// Empty when the tool knows no program there.
QString knownStoredProgram(int location);
// Notes what a location holds now; an empty text when that is no longer known.
void knowStoredProgram(int location, const QString& text);
// Forgets them all: the port closed or opened anew, and another controller, or one changed
// meanwhile, may be behind it.
void forgetStoredPrograms();

}  // namespace kelvanta
