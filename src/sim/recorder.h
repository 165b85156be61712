#pragma once
// Recording: armed with a data type, it samples position, speed or brake current every
// 2^e milliseconds while the next move runs, and dumps the samples as quoted hexadecimal
// text, one per line.

#include <QByteArray>
#include <QString>
#include <QVector>

namespace kelvanta::sim {

class MotionModel;

class Recorder {
public:
    enum class State { Idle, Armed, Recording, Done };

    // Capacity: 16384 samples of eight digits, 32768 of four digits (brake current).
    static constexpr int WideCapacity = 16384;
    static constexpr int NarrowCapacity = 32768;

    // Type 1 position, 2 actual speed, 3 commanded speed, 4 brake current, 5 actual and
    // commanded speed alternating. Other types are refused (false). The recording starts with
    // the first motion that starts after this.
    bool arm(int type, const MotionModel& motion);
    void disarm();
    bool setExponent(int exponent);  // 0 to 9 (1 to 512 ms)
    int periodMs() const { return 1 << m_exponent; }
    int type() const { return m_type; }
    State state() const { return m_state; }
    // "00" + type digit ("F" for type 5) + "0" while armed or recording, else "0000".
    QString armedCode() const;

    // One millisecond: starts on the first motion after arming, samples at the period and
    // stops once the move has settled (or the buffer is full).
    void step(const MotionModel& motion);

    const QVector<qint32>& samples() const { return m_samples; }
    // One quoted sample per line ("'0000ABCD'" CR LF), eight digits or four.
    QByteArray dump(bool fourDigits) const;

private:
    void sample(const MotionModel& motion);
    int capacity() const { return m_type == 4 ? NarrowCapacity : WideCapacity; }

    State m_state = State::Idle;
    int m_type = 0;
    int m_exponent = 5;
    qint64 m_clock = 0;
    qint64 m_settledFor = 0;
    qint64 m_motionsAtArming = 0;
    QVector<qint32> m_samples;
};

}  // namespace kelvanta::sim
