#pragma once
// The Display & Diagnostics work function. Until its window arrives, a placeholder says what
// it will hold.

#include "ui/placeholder_function.h"

namespace kelvanta {

class DisplayFunction : public PlaceholderFunction {
    Q_OBJECT
public:
    explicit DisplayFunction(WorkFunctionHost& host, QObject* parent = nullptr);
};

}  // namespace kelvanta
