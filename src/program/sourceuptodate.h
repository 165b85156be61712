#pragma once
// True after a complete source generation, false after any line description is built:
// whether the last generated controller text still matches the program shown.

namespace kelvanta {

inline bool& SourceUpToDate()
{
    static bool value = false;
    return value;
}

}  // namespace kelvanta
