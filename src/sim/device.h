#pragma once
// The controller as a whole, below its serial protocol: the state, the carrier, the program
// interpreter, the recorder and the EEPROM, moved on one millisecond at a time. The status
// word, the output words and the reset live here.

#include "sim/devicestate.h"
#include "sim/eepromfile.h"
#include "sim/motionmodel.h"
#include "sim/programinterpreter.h"
#include "sim/recorder.h"
#include "sim/simoptions.h"

#include <QVector>

namespace kelvanta::sim {

// An input that follows the carrier: closed while the actual position is at or beyond
// 'position' (in the direction 'closedAbove' says), open otherwise.
struct Sensor {
    int input = 1;  // 1 to 7
    qint32 position = 0;
    bool closedAbove = true;
};

// Status word bits ("dR").
enum StatusBit : quint16 {
    ServoOn = 1 << 0,
    InPosition = 1 << 1,
    Homed = 1 << 2,
    ProgramRunning = 1 << 3,
    AutotuneBusy = 1 << 4,
    MotionBusy = 1 << 5,
    ProgramWaiting = 1 << 7,
    ProgramPaused = 1 << 8,
    ErrorState = 1 << 9,
};

class Device {
public:
    explicit Device(const SimOptions& options);

    void step();  // one millisecond
    // Nothing moves, runs or records: time may pass without stepping.
    bool quiescent() const;

    quint16 statusWord() const;
    quint16 outputWord() const;  // bits 0-3 outputs, bit 4 in position, bit 5 fault
    quint16 valveWord() const;   // bit 5 valve 1, bit 4 valve 2
    bool error() const { return m_error; }
    void clearError() { m_error = false; }

    // Restarts as after power-on: settings, variables and programs from the EEPROM, RAM
    // empty, outputs off, encoder at 0, and program 0 started when auto-execute is set.
    void reset();

    // Manual motion ("P"/"h" then "g"; "e1"/"e0"; "x"/"X").
    void setPendingMove(qint32 target);
    // The commanded position as "p" reports it: a target set by "P" shows at once, before
    // "g" starts the move to it.
    qint32 reportedCommand() const;
    void setPendingHoming(int direction);
    void go();
    void jog(int direction);
    void stopAll(bool immediately);
    void startAutotune(bool forward, int load);
    bool autotuning() const { return m_autotune; }
    void runRam();
    // A fault as the controller's own checks would raise it: into the history (with the
    // program that ran), the error state on, a running program stopped.
    void injectFault(QChar code);

    bool saveSettings();   // "y": false when the file cannot be written
    bool saveVariables();  // "yV"
    bool storePrograms();  // after "J" and "C"

    void setSensors(const QVector<Sensor>& sensors) { m_sensors = sensors; }
    const QVector<Sensor>& sensors() const { return m_sensors; }

    DeviceState state;
    MotionModel motion;
    ProgramInterpreter interpreter;
    Recorder recorder;
    QChar ramProgram = u'0';  // location the program in RAM came from
    SimOptions options;

private:
    void applyEeprom();
    void applySensors();
    void raiseFaults(bool programRan);
    EepromContents m_eeprom;
    QVector<Sensor> m_sensors;
    bool m_error = false;
    bool m_autotune = false;
    int m_autotuneLoad = 0;
    enum class Pending { None, Move, Home } m_pending = Pending::None;
    qint32 m_pendingTarget = 0;
    int m_pendingDirection = 0;
};

}  // namespace kelvanta::sim
