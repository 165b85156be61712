#pragma once
// The printer choice used for setting up, not for printing: its confirming button says that it
// keeps the choice, where the platform's dialog would say "Print".

class QPrintDialog;

namespace kelvanta {

// The text the confirming button of a printer setup shows.
inline constexpr const char* PrintSetupConfirmText = "&Use These Settings";

// Relabels the dialog's confirming button, now and whenever the dialog is shown.
void labelForPrintSetup(QPrintDialog& dialog);

}  // namespace kelvanta
