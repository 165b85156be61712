#pragma once
// The recorded samples: decoding the controller's sample text, the data types and how each is
// scaled into display units, the sampling period, and the smoothing of the plotted copy.

#include <QString>
#include <QVector>

namespace kelvanta::daq {

// The controller's data-type codes.
enum DataType : qint16 {
    Position = 1,
    ActualSpeed = 2,
    CommandedSpeed = 3,
    BrakeCurrent = 4,
    CommandedAndActualSpeed = 5,  // samples alternate actual (1, 3, 5 ...) and commanded
};

bool isDataType(int type);
// "Position", "Actual Speed", "Commanded Speed", "Brake current", "Commanded & Actual Speed".
QString dataTypeCaption(int type);
// "R1" ... "R4", "RF"; the armed code "0010" ... "0040", "00F0"; the type's digit ("F" for 5).
QString armCommand(int type);
QString armedCode(int type);
QChar typeDigit(int type);
// "u1" for brake current (four-digit samples), "u0" for the others.
QString dumpCommand(int type);
// Characters one sample takes on the wire: 8 for four digits, 12 for eight (quotes, CR LF).
int wireCharsPerSample(int type);

// The sampling period is 2^e ms. The rate field takes 8 to 512 ms; a typed number becomes the
// nearest power of two in that range (a tie goes up).
inline constexpr int MinRateExponent = 3;
inline constexpr int MaxRateExponent = 9;
int exponentForRate(double ms);
// The spin buttons: up stops at 256 ms, down at 8 ms. Gives the new exponent.
int spinExponent(double fieldValue, bool up);

// What scaling needs to know: one count, and one count per second, in the display units
// (from the settings' conversion, scaleUnits in daqexport.h).
struct ScaleUnits {
    double shownPerCount = 0.0;
    double shownSpeedPerCount = 0.0;
};

// A raw sample in display units: counts for position and speeds, milliamperes for the brake
// current of a 1-inch (bore 0) or 1.5-inch (bore 1) actuator. 0 for anything else.
double GetScaledValue(double raw, int type, int capturedBore, const ScaleUnits& units);

enum class DecodeResult {
    Ok,
    BadWidth,  // the first value is neither 4 nor 8 digits: nothing to decode
    Overflow,  // more samples than the controller's buffer holds
};
// "There is no data, the data is corrupted, or the controller is not responding."
QString overflowMessage();

// Decodes the sample text: quoted hexadecimal values of the width of the first one (4 or 8
// digits), up to the controller's banner, which is cut off `text` first. A value of another
// width is skipped. `table` receives at least one value when the result is Ok, each read as
// an integer (not through a single-precision number, which would change large ones); `width`,
// when given, the width of the values kept.
DecodeResult PutValuesInArray(QString& text, QVector<double>& table, int* width = nullptr);

// The smoothing filter: one first-order recursive low-pass step. `restart` begins a new series
// (the state starts at the input, so there is no settling ramp); `cutoff` is the corner as a
// fraction of the sampling rate and `gain` the gain at rest. The filtered value is left in y;
// z carries the state from step to step.
void IIRFilterStep(bool restart, double x, double cutoff, double gain, double& y, double& z);
inline constexpr double SmoothingCutoff = 0.03;
inline constexpr double SmoothingGain = 1.0;

// Smooths the plotted copy in place: every value but the last; for type 5 only the actual-speed
// samples (odd positions), never the last one.
void IIRFilter(QVector<double>& values, int type);

// The samples scaled and (unless `smooth` is false) smoothed, as they are plotted.
QVector<double> plottedValues(const QVector<double>& samples, int type, int capturedBore, const ScaleUnits& units,
                              bool smooth = true);

}  // namespace kelvanta::daq
