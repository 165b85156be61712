#pragma once
// The actuator settings to and from the controller: the download sequence (with the EEPROM
// question), the upload's queries and how their replies fill the Setup form, the names of the
// controller's 64 variables, and the demo programs.
//
// The exchanges run where the link lives (the controller thread); the form lives with the
// windows. So an upload reads every reply first (readSettingsReplies) and the form takes
// them afterwards (applySettingsReplies); UploadSettings does both for a caller that owns
// both (the command line).

#include "link/link.h"
#include "setup/setupform.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace kelvanta {

// The controller knows the encoder-monitoring time ("i", "dE") from firmware 1.12 on, as
// the major and minor numbers tell it.
bool firmwareHasMonitoring(const FirmwareVersionNumbers& v);

// The download's commands in their order, from the settings (`monitoring`: "i" included).
QStringList settingsCommands(const Settings& s, bool monitoring);

// Sends the settings: the EEPROM question, the commands (each acknowledged), and, when the
// answer was Yes, "y" and its result. False when the sequence stopped on an error.
bool DownloadSettings(Link& link, const Settings& s);

// The setting a query reads, as messages name it ("dP": "KP - Proportional Gain").
QString settingOfQuery(const QString& query);
// Whether a reply matches its query: two letters, "=", and the digits the upload reads at
// the places it reads them. An empty, cut or garbled reply does not.
bool replyMatchesQuery(const QString& query, const QString& reply);

// The upload's queries and their replies, in the order they were asked; `ok` false when the
// sequence stopped on an error or on a reply that did not match its query (`failedQuery`);
// the replies before it are still there, but none of them is applied.
struct SettingsReplies {
    QList<QPair<QString, QString>> replies;
    bool monitoring = false;
    bool ok = false;
    QString failedQuery;
    QString reply(const QString& query) const;
    bool has(const QString& query) const;
};
SettingsReplies readSettingsReplies(Link& link);

// Fills the form from a complete upload, in order, as the fields' rules take them; an upload
// that stopped changes nothing. A value outside its field's range is held to it and said
// once, in one message naming each such setting, the controller's value and the value kept.
// Gives the bore selection's result (RotaryIniFile: a rotary controller's settings in the
// linear edition) and tells the status bar that the upload succeeded.
BoreSelectResult applySettingsReplies(SetupForm& form, const SettingsReplies& replies, const QString& iniFileName);

// Both steps, for a caller that owns the link and the form.
bool UploadSettings(Link& link, SetupForm& form, const QString& iniFileName);

// The names of the variables 0 to 63 ("m" + address, "dM"); nothing when an exchange failed.
std::optional<QStringList> ReadVariableNames(Link& link);
// The name in a "dM" reply: the text from its 11th character up to its first "=".
QString variableNameFromReply(const QString& reply);

// Autotune: the start command for the options chosen ("AU" homes toward the brake, "Au" away
// from it; "0" for a load under 10 lb, "2" otherwise).
QString autotuneCommand(bool homeForward, double load, bool kilograms);
// Whether a "dR" reply shows the autotune ended (bit 4 of the status word clear).
bool autotuneEnded(const QString& statusReply);
// A gain from its reply: "K" + letter + "=" or "BT=" followed by the number; anything else 0.
double gainFromReply(const QString& reply, QChar letter);

// The three demo programs (7, 8 and 9) as controller text, from the settings.
QStringList demoProgram(const Settings& s, int number);

}  // namespace kelvanta
