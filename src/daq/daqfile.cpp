/*
 * Writes and reads data files. DAQFileText writes the header keys, a blank line, and one quoted
 * hex sample per line. Reading goes from readWholeFile, capped at MaxDataFileSize, through
 * parseDAQFile. parseDAQFile checks the header with ReadDAQFileHeader, whose keys come from
 * GetValueFromDAQFile, and then decodes the samples that follow the first quote with
 * PutValuesInArray. The header is checked on a copy, so a failing file leaves the caller's capture
 * as it was.
 */
#include "daq/daqfile.h"
#include "link/atomicfile.h"

#include "daq/samples.h"
#include "link/encodings.h"

#include <QFile>
#include <cmath>
#include <optional>

namespace kelvanta::daq {

namespace {

const char* const FirstLine = "#Kelvanta Data Acquisition data file. DO NOT MODIFY!";

// A header number read as an integer; nothing for an empty or non-numeric value.
std::optional<int> readInteger(const QString& value)
{
    bool ok = false;
    const double d = value.trimmed().toDouble(&ok);
    // Values beyond ±32767 are refused, and others are rounded, so "2.6" reads as 3.
    if (!ok || !std::isfinite(d) || std::abs(d) > 32767)
        return std::nullopt;
    return static_cast<int>(std::lround(d));
}

// A free text as it can stand between a header line's brackets: without the quote that starts
// the samples, the bracket that ends the value, and line breaks.
QString headerText(QString text)
{
    text.remove(QLatin1Char('\''));
    text.remove(QLatin1Char(']'));
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text;
}

}  // namespace

QByteArray DAQFileText(const Capture& capture, const QString& versionText)
{
    QByteArray out;
    // The reserve is an estimate of about 12 bytes per sample line plus the header. It only avoids
    // reallocations.
    out.reserve(120 + capture.samples.size() * 12);
    const auto line = [&out](const QString& text) {
        out += text.toLatin1();
        out += "\r\n";
    };
    line(QString::fromLatin1(FirstLine));
    line(QStringLiteral("Version [%1]").arg(versionText));
    line(QStringLiteral("DataType [%1]").arg(capture.type));
    line(QStringLiteral("SamplingRate [%1]").arg(capture.exponent));
    line(QStringLiteral("MoveDistance [%1]").arg(QString::number(capture.moveDistance, 'g', 15)));
    line(QStringLiteral("BoreSize [%1]").arg(capture.bore));
    // The speed text passes through headerText, so it cannot end the value early or be taken as
    // the start of the samples.
    line(QStringLiteral("Speed [%1]").arg(headerText(capture.speedText)));
    // The empty line separates the header from the samples.
    line(QString());
    // Eight digits are used when the capture says 8. Four are used when it says 4, or when it is
    // unknown (0) and the type is brake current. For example, digits 0 with type Position gives 8.
    const bool four = capture.sampleDigits == 4 || (capture.sampleDigits != 8 && capture.type == BrakeCurrent);
    for (double s : capture.samples) {
        out += '\'';
        out += (four ? get4digitshex(s) : get8digitshex(s)).toLatin1();
        out += "'\r\n";
    }
    return out;
}

bool SaveDAQfile(const QString& path, const Capture& capture, const QString& versionText, QString& error)
{
    return writeWholeFile(path, DAQFileText(capture, versionText), &error);
}

QString GetValueFromDAQFile(const QString& buffer, const QString& key)
{
    // This is a plain substring search, so a key found inside an earlier line's text would be
    // matched first.
    const auto p = buffer.indexOf(key);
    if (key.isEmpty() || p < 0)
        return QString();
    const auto q = buffer.indexOf(QLatin1Char('['), p);
    if (q < 0)
        return QString();
    const auto r = buffer.indexOf(QLatin1Char(']'), q);
    if (r < 0)
        return QString();
    QString value = buffer.mid(q + 1, r - q - 1);
    if (key == QLatin1String("DataType")) {
        bool ok = false;
        // Any text that parses to zero, such as "0" or "0.0", becomes type 5.
        if (value.trimmed().toDouble(&ok) == 0.0 && ok)
            value = QStringLiteral("5");
    }
    return value;
}

bool ReadDAQFileHeader(const QString& text, Capture& capture)
{
    // The checks run on a copy, which is committed only after all of them pass.
    Capture c = capture;
    c.version = GetValueFromDAQFile(text, QStringLiteral("Version"));
    const auto type = readInteger(GetValueFromDAQFile(text, QStringLiteral("DataType")));
    if (!type || !isDataType(*type))
        return false;
    c.type = *type;
    const QString rate = GetValueFromDAQFile(text, QStringLiteral("SamplingRate"));
    const auto exponent = readInteger(rate);
    // Exponents 0 to 9 give periods from 1 to 512 ms.
    if (!exponent || *exponent < 0 || *exponent > 9)
        return false;
    c.exponent = *exponent;
    const auto bore = readInteger(GetValueFromDAQFile(text, QStringLiteral("BoreSize")));
    if (!bore || (*bore != 0 && *bore != 1))
        return false;
    c.bore = *bore;
    bool ok = false;
    // The move distance is read as a double, unlike the integer keys, so fractions are kept.
    const double distance = GetValueFromDAQFile(text, QStringLiteral("MoveDistance")).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(distance))
        return false;
    c.moveDistance = distance;
    // The speed text is not checked and reads as empty when missing.
    c.speedText = GetValueFromDAQFile(text, QStringLiteral("Speed"));
    capture = c;
    return true;
}

OpenResult parseDAQFile(const QByteArray& bytes)
{
    OpenResult r;
    if (bytes.isEmpty()) {
        r.status = OpenResult::Empty;
        r.message = QStringLiteral("File contains no data.");
        return r;
    }
    // Latin-1 maps each byte to one character, so any bytes decode to text.
    const QString text = QString::fromLatin1(bytes);
    if (!ReadDAQFileHeader(text, r.capture)) {
        r.status = OpenResult::BadHeader;
        r.message = QStringLiteral("Data file is not valid. There is a problem in the header.");
        return r;
    }
    // The first quote marks where the samples begin. If there is none, the status is NoSamples
    // with no message, so the failure is silent.
    const auto quote = text.indexOf(QLatin1Char('\''));
    if (quote < 0) {
        r.status = OpenResult::NoSamples;
        return r;
    }
    // Decoding starts one character before the quote, or at 0 if the quote is the first character.
    QString samples = text.mid(std::max<qsizetype>(0, quote - 1));
    switch (PutValuesInArray(samples, r.capture.samples, &r.capture.sampleDigits)) {
    case DecodeResult::Ok:
        r.status = OpenResult::Ok;
        break;
    // A bad digit width is silent, like a file without samples. An overflow reports a message.
    // Both leave no samples.
    case DecodeResult::BadWidth:
        r.status = OpenResult::NoSamples;
        r.capture.samples.clear();
        break;
    case DecodeResult::Overflow:
        r.status = OpenResult::Overflow;
        r.message = overflowMessage();
        r.capture.samples.clear();
        break;
    }
    return r;
}

OpenResult OpenDAQFile(const QString& path)
{
    QString why;
    const auto bytes = readWholeFile(path, MaxDataFileSize, QStringLiteral("a data file"), &why);
    // A read failure becomes Unreadable, with the reason from readWholeFile in the message.
    if (!bytes) {
        OpenResult r;
        r.status = OpenResult::Unreadable;
        r.message = QStringLiteral("The file %1 could not be read: %2.").arg(path, why);
        return r;
    }
    return parseDAQFile(*bytes);
}

}  // namespace kelvanta::daq
