/*
 * A strip chart that, on its save request, asks the host for a CSV name, writes the chart there
 * and as a PNG of the same base name, and reports a failure through the host's prompter or the
 * success on the status bar.
 */
#include "display/chartpanel_widget.h"

#include "ui/workfunction.h"

namespace kelvanta {

ChartPanel::ChartPanel(WorkFunctionHost& host, QWidget* parent) : StripChartWidget(parent), m_host(host)
{
    connect(this, &StripChartWidget::saveRequested, this, &ChartPanel::save);
}

void ChartPanel::save()
{
    const QString csv = m_host.chooseSaveFile(QStringLiteral("Save Chart"), QStringLiteral("CSV files (*.csv)|*.csv"),
                                              QStringLiteral("chart.csv"), QStringLiteral("csv"));
    if (csv.isEmpty())
        return;
    QString png = csv;
    // "chart.csv" gives "chart.png"; a name without ".csv", such as "data", gives "data.png".
    if (png.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
        png.chop(4);
    png += QStringLiteral(".png");
    QString error;
    // The PNG is written only after the CSV succeeds, so a PNG failure leaves the CSV already
    // written.
    if (!saveCsv(csv, &error) || !savePng(png, &error)) {
        m_host.prompter().message(QStringLiteral("The chart could not be saved: ") + error, Icon::Exclamation);
        return;
    }
    m_host.ShowStatus(QStringLiteral("Chart saved as %1 and %2").arg(csv, png), StatusKind::Info);
}

}  // namespace kelvanta
