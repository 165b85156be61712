#pragma once
// The Setup work function. Until the Setup window arrives, a placeholder says which settings
// the tool uses, and settings transfers say where they will be.

#include "ui/placeholder_function.h"

namespace kelvanta {

class SetupFunction : public PlaceholderFunction {
    Q_OBJECT
public:
    explicit SetupFunction(WorkFunctionHost& host, QObject* parent = nullptr);
    void download() override { transferUnavailable(); }
    void upload() override { transferUnavailable(); }
    void toolsCommand(MenuItem item) override;

private:
    void transferUnavailable();
};

}  // namespace kelvanta
