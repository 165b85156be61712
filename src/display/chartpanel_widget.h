#pragma once
// The Display window's strip chart, saved through the frame's file choice: the visible span
// as CSV, and beside it, under the same name, as a PNG picture.

#include "display/stripchart_widget.h"

namespace kelvanta {

class WorkFunctionHost;

class ChartPanel : public StripChartWidget {
    Q_OBJECT
public:
    explicit ChartPanel(WorkFunctionHost& host, QWidget* parent = nullptr);

    // Asks for the CSV file, then writes both; a failure is told, nothing else changes.
    void save();

private:
    WorkFunctionHost& m_host;
};

}  // namespace kelvanta
