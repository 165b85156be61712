#pragma once
// Reading the controller's replies about its run state: the status word of a "dR" reply and
// the paused flag of a "dx" reply.

#include <QString>

namespace kelvanta {

// The status word in a "dR" reply (the hex value from its 4th character), all 16 bits.
quint16 statusWord(const QString& dRReply);
// True when the reply holds a status word at all: four hexadecimal digits from its 4th
// character. An empty or garbled reply is no answer, and no run state may be read from it.
bool isStatusWordReply(const QString& dRReply);
bool statusWordBit(const QString& dRReply, int bit);
// A "dx" reply says paused when its 4th character is a digit other than 0.
bool pausedReply(const QString& dxReply);

}  // namespace kelvanta
