#pragma once
// kelvanta-sim serving on a pseudo-terminal for the length of a test (unpaced unless asked).
// The test target defines KELVANTA_SIM_PROGRAM as the program's path.

#include <QElapsedTimer>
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
    // As send, and waits until the program has acted on it ("ok"); false when it did not.
    bool command(const QString& line)
    {
        send(line);
        while (m_process.canReadLine() || m_process.waitForReadyRead(5000)) {
            const QByteArray answer = m_process.readLine().trimmed();
            if (answer == "ok")
                return true;
        }
        return false;
    }
    // Stops the program (unless it has gone already, as after a hang-up) and gives what the
    // controller held at the end: "position P  commanded C  status S  outputs O  running R
    // faults F" (the words and their values), empty when the program did not say.
    QString finalState()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000))
                m_process.kill();
        }
        m_process.waitForFinished(1000);
        QString last;
        for (const QByteArray& line : m_process.readAllStandardOutput().split('\n'))
            if (line.startsWith("final "))
                last = QString::fromLocal8Bit(line.mid(6)).trimmed();
        return last;
    }

    // A console line whose answer is one line beginning with `answerWord` ("registers"):
    // that line without the word, empty when it did not come.
    QString askValue(const QString& line, const QString& answerWord, int ms = 5000)
    {
        m_process.readAllStandardOutput();  // answers of earlier lines
        send(line);
        QByteArray got;
        while (m_process.waitForReadyRead(ms) || m_process.bytesAvailable() > 0) {
            got += m_process.readAllStandardOutput();
            for (const QByteArray& l : got.split('\n'))
                if (l.startsWith(answerWord.toLatin1() + ' ') && got.contains(l + '\n'))
                    return QString::fromLatin1(l.mid(answerWord.size() + 1)).trimmed();
        }
        return {};
    }

    // A console line, and the first line the program prints for it that starts with `prefix`
    // ("state" gives "position ...", "commands" gives "commands ..."); empty after 5 s.
    QString ask(const QString& line, const QString& prefix)
    {
        m_process.readAll();  // what earlier lines printed
        send(line);
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 5000) {
            while (m_process.canReadLine()) {
                const QString l = QString::fromLocal8Bit(m_process.readLine()).trimmed();
                if (l.startsWith(prefix))
                    return l;
            }
            m_process.waitForReadyRead(50);
        }
        return QString();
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
