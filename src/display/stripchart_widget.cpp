/*
 * Draws and drives the live strip chart. The widget builds a control bar with the legend, span
 * choice, pause box and save button, and places a private Plot child below it. It keeps incoming
 * samples in a SampleHistory and asks the Plot to repaint. On each paint the Plot reads
 * visibleSamples(), spanSeconds(), unit() and paused() from its owner, so all chart state lives in
 * the widget and the Plot holds only a pointer back. Pausing records the newest sample time as a
 * frozen end, so later samples still enter the history while the view stays put. Saving writes
 * that same visible span as CSV, or grabs the Plot as a PNG.
 */
#include "display/stripchart_widget.h"
#include "link/atomicfile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace kelvanta {

namespace {

// Shared by the legend swatches in the constructor and the plotted series in paintEvent, so each
// swatch matches its line.
const QColor CommandedColor(30, 90, 200);
const QColor ActualColor(200, 40, 40);
const QColor ErrorColor(30, 150, 60);

// A tidy step for axis labels covering `range` in about `ticks` steps.
double niceStep(double range, int ticks)
{
    // A zero or negative range would send log10 to minus infinity; a step of 1 is returned
    // instead.
    if (range <= 0)
        return 1;
    const double raw = range / ticks;
    // mag is the power of ten at or below raw, and the loop takes the first of 1, 2 or 5 times mag
    // that reaches raw, falling back to 10 times mag. Example: range 37 in 4 steps gives raw 9.25,
    // mag 1, step 10. Range 0.3 gives raw 0.075 and mag 0.01; 5 × 0.01 falls short, so the step is
    // 0.1.
    const double mag = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (raw <= m * mag)
            return m * mag;
    return 10 * mag;
}

}  // namespace

// A drawing surface only: it stores no chart data and reads everything from its owner each time it
// paints.
class StripChartWidget::Plot : public QWidget {
public:
    explicit Plot(StripChartWidget* owner) : QWidget(owner), m_owner(owner)
    {
        // Leaves room for both panels, the 18 px gap between them and the time-axis labels
        // underneath.
        setMinimumHeight(170);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // Qt skips erasing the background before each paint, which holds because paintEvent fills
        // the whole rect white first.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.setRenderHint(QPainter::Antialiasing, true);
        const QList<ChartSample> samples = m_owner->visibleSamples();
        const int span = m_owner->spanSeconds();
        const QFontMetrics fm(font());
        // The left strip must fit the y-axis labels, which are drawn right-aligned in it; it is as
        // wide as a label like "-0000.000" plus 8 px.
        const int left = fm.horizontalAdvance(QStringLiteral("-0000.000")) + 8;
        // The upper panel takes 62% of the height left after 30 px for gaps and labels; for
        // example, a height of 300 gives int(270 × 0.62) = 167 px. The lower panel starts 18 px
        // below it and stops 24 px above the bottom edge, which leaves room for the time labels.
        const QRect upper(left, 6, width() - left - 10, int((height() - 30) * 0.62));
        const QRect lower(left, upper.bottom() + 18, upper.width(), height() - 24 - upper.bottom() - 18);
        // The window ends at the newest visible sample and is always span seconds wide, even when
        // the samples cover less. With no samples it runs from 0 to the span, so the axes still
        // draw.
        const qint64 end = samples.isEmpty() ? span * 1000 : samples.constLast().ms;
        const qint64 start = end - qint64(span) * 1000;

        // Each series pairs a colour with a pointer to a ChartSample member. This lets one lambda
        // draw both the two-line position panel and the one-line error panel.
        auto drawPanel = [&](const QRect& box, const QList<std::pair<QColor, double ChartSample::*>>& series,
                             const QString& title) {
            // The minimum and maximum are taken over every sample of every series in the panel, so
            // commanded and actual share one vertical scale.
            double lo = 0, hi = 0;
            bool first = true;
            for (const ChartSample& s : samples)
                for (const auto& [color, member] : series) {
                    Q_UNUSED(color);
                    const double v = s.*member;
                    lo = first ? v : std::min(lo, v);
                    hi = first ? v : std::max(hi, v);
                    first = false;
                }
            // Flat data, or no samples at all (which leaves 0..0), is padded by 10% of its size,
            // with at least 0.01. This keeps hi - lo above zero for the division in yOf. Example:
            // a constant 2.0 becomes 1.8 to 2.2.
            if (hi - lo < 1e-9) {
                const double pad = std::max(std::abs(hi) * 0.1, 0.01);
                lo -= pad;
                hi += pad;
            }
            const double step = niceStep(hi - lo, 4);
            // The bounds are widened outward to whole steps, so gridlines land on the panel edges.
            // Example: 0.13..0.87 has a range of 0.74, raw 0.185 and step 0.2, which gives bounds
            // of 0 and 1.
            lo = std::floor(lo / step) * step;
            hi = std::ceil(hi / step) * step;
            p.setPen(QColor(150, 150, 150));
            p.drawRect(box.adjusted(0, 0, -1, -1));
            // yOf maps lo to the box bottom and hi to its top. xOf maps start to the left edge and
            // end to the right edge.
            auto yOf = [&](double v) { return box.bottom() - (v - lo) / (hi - lo) * box.height(); };
            auto xOf = [&](qint64 ms) { return box.left() + double(ms - start) / double(end - start) * box.width(); };
            p.setFont(font());
            // The half-step slack keeps floating-point rounding from dropping the top gridline at
            // hi.
            for (int k = 0; lo + k * step <= hi + step / 2; ++k) {
                double v = lo + k * step;
                if (std::abs(v) < step * 1e-6)
                    v = 0;  // not -6.9e-18
                const double y = yOf(v);
                p.setPen(QColor(230, 230, 230));
                p.drawLine(QPointF(box.left() + 1, y), QPointF(box.right() - 1, y));
                p.setPen(Qt::black);
                const QString label = QString::number(v, 'g', 6);
                // Each label sits in the left margin, vertically centred on its gridline.
                p.drawText(QRectF(0, y - fm.height() / 2.0, left - 4, fm.height()), Qt::AlignRight | Qt::AlignVCenter,
                           label);
            }
            // The clip keeps lines inside this panel; restoring it afterwards lets the title and
            // the other panel draw unclipped.
            p.save();
            p.setClipRect(box);
            const qint64 gap = gapThresholdMs(samples);
            for (const auto& [color, member] : series) {
                QPainterPath path;
                // previous holds the time of the last sample in this series. A new subpath starts
                // at the first sample and after every gap longer than the threshold.
                qint64 previous = 0;
                bool started = false;
                for (const ChartSample& s : samples) {
                    const QPointF pt(xOf(s.ms), yOf(s.*member));
                    // No samples for a while (a reset, a pause of monitoring): a gap, not a
                    // ramp the carrier never made.
                    if (!started || s.ms - previous > gap)
                        path.moveTo(pt);
                    else
                        path.lineTo(pt);
                    started = true;
                    previous = s.ms;
                }
                p.setPen(QPen(color, 1.6));
                p.drawPath(path);
            }
            p.restore();
            p.setPen(Qt::black);
            // The title is drawn after the clip is restored, on top of the lines, in the top-left
            // corner of the box.
            p.drawText(box.adjusted(6, 2, -4, 0), Qt::AlignLeft | Qt::AlignTop, title);
        };

        const QString unit = m_owner->unit();
        drawPanel(upper, {{CommandedColor, &ChartSample::commanded}, {ActualColor, &ChartSample::actual}},
                  QStringLiteral("Position (%1)").arg(unit));
        drawPanel(lower, {{ErrorColor, &ChartSample::error}}, QStringLiteral("Position error (%1)").arg(unit));

        // Time axis: seconds before the newest sample.
        p.setPen(Qt::black);
        // Aims for about six ticks; t counts seconds back from the right edge. Example: a 30 s
        // span gives raw 5 and step 5, so the ticks read now, -5 s … -30 s. The 1e-9 slack keeps
        // the last tick.
        const double tstep = niceStep(span, 6);
        for (double t = 0; t <= span + 1e-9; t += tstep) {
            const double x = lower.right() - t / span * lower.width();
            p.drawLine(QPointF(x, lower.bottom()), QPointF(x, lower.bottom() + 3));
            const QString label = t == 0 ? QStringLiteral("now") : QStringLiteral("-%1 s").arg(t);
            p.drawText(QRectF(x - 30, lower.bottom() + 3, 60, 16), Qt::AlignHCenter | Qt::AlignTop, label);
        }
        if (samples.isEmpty()) {
            p.setPen(QColor(120, 120, 120));
            p.drawText(upper, Qt::AlignCenter, QStringLiteral("No samples yet: start monitoring"));
        }
        if (m_owner->paused()) {
            p.setPen(QColor(160, 0, 0));
            p.drawText(upper.adjusted(0, 2, -6, 0), Qt::AlignRight | Qt::AlignTop, QStringLiteral("PAUSED"));
        }
    }

private:
    // A back pointer that does not own the widget. The owner is also the Qt parent, so it outlives
    // the Plot.
    StripChartWidget* m_owner;
};

StripChartWidget::StripChartWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("stripChart"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    auto legend = [this](const QColor& c, const QString& text) {
        auto* l = new QLabel(QStringLiteral("<span style='color:%1'>&#9632;</span> %2").arg(c.name(), text), this);
        return l;
    };
    bar->addWidget(legend(CommandedColor, QStringLiteral("Commanded")));
    bar->addWidget(legend(ActualColor, QStringLiteral("Actual")));
    bar->addWidget(legend(ErrorColor, QStringLiteral("Position error")));
    bar->addStretch(1);
    bar->addWidget(new QLabel(QStringLiteral("Span:"), this));
    m_spanBox = new QComboBox(this);
    m_spanBox->setObjectName(QStringLiteral("cmbSpan"));
    // Each item's data holds the span in seconds, and the label is built from it. Spans of 60 s or
    // more are shown in minutes, so 120 reads "2 min".
    for (int s : {10, 30, 60, 120, 300})
        m_spanBox->addItem(s < 60 ? QStringLiteral("%1 s").arg(s) : QStringLiteral("%1 min").arg(s / 60), s);
    // Index 1 is the 30 s item, which matches the initial m_span. The connections are made further
    // down, so this change calls no handler.
    m_spanBox->setCurrentIndex(1);
    bar->addWidget(m_spanBox);
    m_pause = new QCheckBox(QStringLiteral("Pa&use"), this);
    m_pause->setObjectName(QStringLiteral("chkPause"));
    bar->addWidget(m_pause);
    m_save = new QPushButton(QStringLiteral("Save &Chart..."), this);
    m_save->setObjectName(QStringLiteral("btnSaveChart"));
    m_save->setToolTip(QStringLiteral("Save the visible span as CSV and as a PNG picture"));
    bar->addWidget(m_save);
    v->addLayout(bar);
    m_plot = new Plot(this);
    v->addWidget(m_plot, 1);

    // setSpanSeconds moves the combo only when the index differs, so this handler does not call
    // itself again.
    connect(m_spanBox, &QComboBox::currentIndexChanged, this,
            [this](int i) { setSpanSeconds(m_spanBox->itemData(i).toInt()); });
    connect(m_pause, &QCheckBox::toggled, this, &StripChartWidget::setPaused);
    // The widget does not choose a file itself; whoever receives the signal picks the path and
    // calls saveCsv or savePng.
    connect(m_save, &QPushButton::clicked, this, &StripChartWidget::saveRequested);
}

void StripChartWidget::addSample(const ChartSample& sample)
{
    m_history.append(sample);
    // While paused, samples are still stored but cause no repaint; the frozen end keeps the view
    // where it was.
    if (!m_paused)
        m_plot->update();
}

void StripChartWidget::clear()
{
    m_history.clear();
    // The frozen end pointed into the discarded samples, so it goes with them.
    m_frozenEnd = -1;
    m_plot->update();
}

void StripChartWidget::setUnit(const QString& unit)
{
    // Setting the same unit keeps the history.
    if (unit == m_unit)
        return;
    m_unit = unit;
    // Samples in another unit would mix on one axis.
    clear();
}

void StripChartWidget::setSpanSeconds(int seconds)
{
    // After clamping, the combo follows only when the value is one of its items and is not already
    // selected. Any other value leaves the combo as it is while m_span still changes.
    m_span = clampSpanSeconds(seconds);
    const int i = m_spanBox->findData(m_span);
    if (i >= 0 && i != m_spanBox->currentIndex())
        m_spanBox->setCurrentIndex(i);
    m_plot->update();
}

void StripChartWidget::setPaused(bool paused)
{
    m_paused = paused;
    // Freezes at the newest sample's time. With an empty history it is -1, and the view follows
    // the newest sample.
    m_frozenEnd = paused && !m_history.isEmpty() ? m_history.samples().constLast().ms : -1;
    // Syncs the box when the call comes from code; when the box itself triggered this call, the
    // states already match.
    if (m_pause->isChecked() != paused)
        m_pause->setChecked(paused);
    m_plot->update();
}

QList<ChartSample> StripChartWidget::visibleSamples() const
{
    // Passing -1 while running makes the view follow the newest sample.
    return m_history.visible(m_span, m_paused ? m_frozenEnd : -1);
}

bool StripChartWidget::saveCsv(const QString& path, QString* error) const
{
    // The CSV holds exactly the samples on screen, including the frozen span while paused.
    return writeWholeFile(path, SampleHistory::csv(visibleSamples(), m_unit).toUtf8(), error);
}

bool StripChartWidget::savePng(const QString& path, QString* error) const
{
    // grab() renders the Plot at its current on-screen size.
    const QImage image = m_plot->grab().toImage();
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit. On any failure
    // cancelWriting discards the temporary, so an existing file keeps its contents. image.save can
    // fail without setting a file error, which is why the fallback message exists.
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.flush()) {
        if (error)
            *error = file.errorString().isEmpty() ? QStringLiteral("the picture could not be written") : file.errorString();
        file.cancelWriting();
        return false;
    }
    // The commit can still fail, for example when the finished file cannot be moved into place,
    // and the file's error string is reported.
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

}  // namespace kelvanta
