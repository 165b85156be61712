#pragma once
// The edition is a value chosen at start, so that both are tested in one build. The
// delivered program is the linear edition.

namespace kelvanta {

enum class Edition { Linear, Rotary };

struct BuildOptions {
    Edition edition = Edition::Linear;
    bool tester = false;
    bool developer = false;
    bool service = false;  // --service: the service functions (the recording's sine test)
};

}  // namespace kelvanta
