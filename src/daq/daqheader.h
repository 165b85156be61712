#pragma once
// The header printed above a recording's graph: title, file, maker, versions, date and the
// capture's parameters, one printed line per entry.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace kelvanta::daq {

struct DaqHeaderInfo {
    bool rotary = false;
    QString fileName;
    QString appTitle;
    std::optional<QString> firmware;  // the "dz" reply; nothing when no controller is connected
    QDateTime now;
    QString strokeText;               // stroke length in the distance format
    QString distanceUnit;
    QString boreCaption;
    int type = 1;
    int periodMs = 32;
    double moveDistance = 0;
};

struct DaqHeader {
    QStringList lines;
    int boldLine = -1;  // the title line
};

DaqHeader PrintDAQHeader(const DaqHeaderInfo& info);

}  // namespace kelvanta::daq
