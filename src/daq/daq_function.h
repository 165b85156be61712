#pragma once
// The Data Acquisition work function. Until its window arrives, a placeholder says what it
// will hold.

#include "ui/placeholder_function.h"

namespace kelvanta {

class DataFunction : public PlaceholderFunction {
    Q_OBJECT
public:
    explicit DataFunction(WorkFunctionHost& host, QObject* parent = nullptr);
};

}  // namespace kelvanta
