#pragma once
// The machine-readable output of the commands (--json): one JSON document, or for a command
// that keeps printing, one JSON object a line.

#include "cli/cliapp.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

namespace kelvanta::cli {

// The document, indented, with a final line feed.
void printJson(const Streams& io, const QJsonObject& document);
// The object on one line, flushed at once (also into a pipe).
void printJsonLine(const Streams& io, const QJsonObject& object);

// A setting as "name = value unit" reads: {"name", "value", "unit"}; the value a number where it
// is one, true or false for yes and no, else the text.
QJsonObject settingObject(const QString& listingLine);

}  // namespace kelvanta::cli
