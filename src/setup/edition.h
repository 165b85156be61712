#pragma once
// The edition is a value chosen at start, so that both are tested in one build. The
// delivered program is the linear edition.

namespace kelvanta {

enum class Edition { Linear, Rotary };

struct BuildOptions {
    Edition edition = Edition::Linear;
    bool tester = false;
    bool developer = false;
    // Service mode: autotune and the demo programs in the Setup window and the recording's
    // sine test, which make the actuator move on its own. Off unless asked for.
    bool service = false;
};

}  // namespace kelvanta
