#pragma once
// kelvanta-sim serving on a pseudo-terminal for the length of a test (unpaced unless asked).
// The test target defines KELVANTA_SIM_PROGRAM as the program's path.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace kelvanta::testing {

class SimProgram {
public:
    explicit SimProgram(QStringList extra = {}, bool paced = false)
    {
        if (!paced)
            extra.prepend(QStringLiteral("--no-pace"));
        m_process.start(QStringLiteral(KELVANTA_SIM_PROGRAM), extra);
        if (!m_process.waitForStarted(5000))
            return;
        while (!m_process.canReadLine() && m_process.waitForReadyRead(5000)) {
        }
        m_path = QString::fromLocal8Bit(m_process.readLine()).trimmed();
    }
    ~SimProgram()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(1000);
    }
    SimProgram(const SimProgram&) = delete;
    SimProgram& operator=(const SimProgram&) = delete;

    // The pty's device path, empty when the program did not start.
    QString path() const { return m_path; }
    // A line for the simulated hardware on the program's standard input ("fault silent").
    void send(const QString& line)
    {
        m_process.write((line + QLatin1Char('\n')).toLocal8Bit());
        m_process.waitForBytesWritten(1000);
    }

    // Sends a console line and gives the first line the program prints back ("state").
    QString ask(const QString& line)
    {
        m_process.readAllStandardOutput();
        send(line);
        while (!m_process.canReadLine() && m_process.waitForReadyRead(5000)) {
        }
        return QString::fromLocal8Bit(m_process.readLine()).trimmed();
    }

private:
    QProcess m_process;
    QString m_path;
};

}  // namespace kelvanta::testing
