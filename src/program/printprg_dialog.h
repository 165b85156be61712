#pragma once
// Printing a program: the Print Program window (PrintPrg) and the three listings drawn on a
// printer (or a PDF file): as displayed, text only and source code.

#include "link/prompter.h"
#include "program/programdocument.h"
#include "setup/edition.h"

#include <QDialog>
#include <QList>
#include <QRectF>
#include <QStringList>
#include <functional>

class QButtonGroup;
class QLineEdit;
class QPaintDevice;
class QPrinter;

namespace kelvanta {

// The printer every listing goes to. Without any printer installed it writes a PDF file.
QPrinter& sharedPrinter();

// Every printout that goes to a PDF file asks before it replaces an existing file (false: the
// user keeps it) and, once printed, says in the status line where the file went ("The program
// was printed to <file>", `what` naming the printout; false for a real printer, which has no file
// to name).
bool confirmPdfTarget(const QPrinter& printer, Prompter& prompter, const QString& title);
bool reportPdfTarget(const QPrinter& printer, Prompter& prompter, const QString& what);

struct PrgPrintContext {
    QString caption = {};  // the program window's caption
    QString AppTitle = {};
    Edition edition = Edition::Linear;
    // The controller text of the program ("" when abandoned).
    std::function<QString()> sourceCode = {};
};

// What one listing prints, gathered before the job starts.
struct ListingContent {
    QString caption;
    QString AppTitle;
    QString firmwareLine;
    QStringList descriptions;  // rows 1..last printed row
    QList<int> icons;          // their picture numbers
    QString source;            // for the source listing
};

enum class ListingForm { AsDisplayed = 0, TextOnly = 1, SourceCode = 2 };

// One row of the listing as displayed, in twips from the row's top left corner of the page: the
// row, its description column, and the description broken into lines that each fit inside the
// column (a word too long for a line is broken within), each with the box it is drawn in. The
// row grows with its lines.
struct ListingRowLayout {
    QRectF row;
    QRectF descriptionColumn;
    QStringList lines;
    QList<QRectF> lineBoxes;
};
// Laid out with the listing's font as `device` (the printer) measures it.
ListingRowLayout layoutListingRow(const QString& description, QPaintDevice* device);

// Prints `copies` copies of a listing in one job. On failure shows the printing error and
// cancels the job; returns false.
bool printListing(QPrinter& printer, ListingForm form, const ListingContent& content, int copies, Prompter& prompter);

class PrintPrgDialog : public QDialog {
    Q_OBJECT
public:
    PrintPrgDialog(Prompter& prompter, ProgramDocument& doc, PrgPrintContext context, QWidget* parent = nullptr);

    // Looks up the firmware line of the header and calls back with it (asynchronous when a
    // controller answers).
    std::function<void(std::function<void(const QString& firmwareLine)>)> firmwareLookup;
    // Called when the chosen listing has been printed (true) or failed (false).
    std::function<void(bool)> printed;

    // Remembered for as long as the tool runs.
    static int& lastCopies();
    static int& lastForm();

    QLineEdit* copiesBox() const { return m_copies; }
    void chooseForm(ListingForm form);
    void pressOk() { onOk(); }

private:
    void onOk();

    Prompter& m_prompter;
    ProgramDocument& m_doc;
    PrgPrintContext m_context;
    QButtonGroup* m_forms;
    QLineEdit* m_copies;
};

}  // namespace kelvanta
