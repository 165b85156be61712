/*
 * Writes JSON results to a command's output stream and turns a "name = value unit" setting line
 * into a JSON object.
 */
#include "cli/clijson.h"

#include <QFileDevice>
#include <QJsonDocument>

namespace kelvanta::cli {

void printJson(const Streams& io, const QJsonObject& document)
{
    io.out.write(QJsonDocument(document).toJson(QJsonDocument::Indented));
}

void printJsonLine(const Streams& io, const QJsonObject& object)
{
    // A compact document has no final line feed, so one is added; the flush lets a reader on a
    // pipe see each line at once.
    io.out.write(QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
    if (auto* file = qobject_cast<QFileDevice*>(&io.out))
        file->flush();
}

QJsonObject settingObject(const QString& line)
{
    const auto eq = line.indexOf(QLatin1String(" = "));
    QJsonObject o;
    // Without " = " the whole line becomes the name and the value ends up as the empty text.
    o[QStringLiteral("name")] = eq < 0 ? line : line.left(eq);
    const QString text = eq < 0 ? QString() : line.mid(eq + 3).trimmed();
    bool ok = false;
    if (const double whole = text.toDouble(&ok); ok) {
        o[QStringLiteral("value")] = whole;
        return o;
    }
    if (text == QLatin1String("yes") || text == QLatin1String("no")) {
        o[QStringLiteral("value")] = text == QLatin1String("yes");
        return o;
    }
    // "2.5 in/sec": a number and its unit.
    if (const auto space = text.indexOf(QLatin1Char(' ')); space > 0) {
        // "2.5 in/sec" splits into 2.5 and "in/sec"; "fast and slow" or "2.5 in per sec" fail this
        // test and stay text.
        const double number = text.left(space).toDouble(&ok);
        const QString unit = text.mid(space + 1);
        if (ok && !unit.contains(QLatin1Char(' '))) {
            o[QStringLiteral("value")] = number;
            o[QStringLiteral("unit")] = unit;
            return o;
        }
    }
    o[QStringLiteral("value")] = text;
    return o;
}

}  // namespace kelvanta::cli
