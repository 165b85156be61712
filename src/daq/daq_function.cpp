#include "daq/daq_function.h"

namespace kelvanta {

DataFunction::DataFunction(WorkFunctionHost& host, QObject* parent)
    : PlaceholderFunction(host, WorkFunction::Data,
                          {QStringLiteral("Data Acquisition"), QStringLiteral("Data Acquisition"),
                           QStringLiteral("Recording a move and plotting it comes with its own release.")},
                          false, parent)
{
}

}  // namespace kelvanta
