/*
 * Prints a program listing in one of three forms and runs the dialog that picks the form and copy
 * count. The dialog collects each row's description and icon number up to the last printed row,
 * plus the source text when that form is chosen, into a ListingContent. It asks before replacing
 * an existing PDF, then passes a closure to the firmware lookup that prints all copies through one
 * shared printer. ListingPainter keeps a vertical position in twips (1440 per inch) and scales to
 * printer pixels only when drawing; header, row layout and page breaks all advance that position.
 */
#include "program/printprg_dialog.h"

#include "program/programgrid_widget.h"
#include "program/programlisting.h"
#include "setup/settings.h"
#include "ui/help_window.h"
#include "ui/icons.h"
#include "ui/printsetup_dialog.h"

#include <QButtonGroup>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGroupBox>
#include <QIntValidator>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <stdexcept>

namespace kelvanta {

// The printer is built once on first use and kept for the whole process; its setup is therefore
// shared by every print and by the Setup button.
QPrinter& sharedPrinter()
{
    static QPrinter* printer = [] {
        auto* p = new QPrinter(QPrinter::HighResolution);
        // With no printer installed, output goes to a PDF file in the Documents folder, or the
        // home folder when that location is unknown.
        if (QPrinterInfo::availablePrinters().isEmpty()) {
            p->setOutputFormat(QPrinter::PdfFormat);
            QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
            if (folder.isEmpty())
                folder = QDir::homePath();
            p->setOutputFileName(QDir(folder).filePath(QStringLiteral("Kelvanta listing.pdf")));
        }
        p->setPageSize(QPageSize(QPageSize::Letter));
        return p;
    }();
    return *printer;
}

namespace {

bool printsToFile(const QPrinter& printer)
{
    // True only for PDF output with a file name set; a PDF format with an empty name does not
    // count as printing to a file.
    return printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty();
}

}  // namespace

bool confirmPdfTarget(const QPrinter& printer, Prompter& prompter, const QString& title)
{
    // A PDF file that exists is replaced only when the user says so.
    return !printsToFile(printer) || !QFileInfo::exists(printer.outputFileName()) ||
           prompter.message(QStringLiteral("The file %1 exists already. Do you want to replace it?")
                                .arg(QDir::toNativeSeparators(printer.outputFileName())),
                            Icon::Question, Buttons::YesNo, title) == Answer::Yes;
}

// Returns true only when the output went to a file, after showing its path as a status message;
// for a real printer it reports nothing.
bool reportPdfTarget(const QPrinter& printer, Prompter& prompter, const QString& what)
{
    if (!printsToFile(printer))
        return false;
    prompter.status(what + QStringLiteral(" was printed to ") + QDir::toNativeSeparators(printer.outputFileName()),
                    StatusKind::Info);
    return true;
}

namespace {

// The listing's typewriter font.
QFont listingFont(bool bold)
{
    QFont f(QStringLiteral("Fixedsys"));
    f.setStyleHint(QFont::TypeWriter);
    // The family list lets the font fall back to another monospace family when the first is not
    // installed.
    f.setFamilies({QStringLiteral("Fixedsys"), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Monospace")});
    f.setPointSizeF(12);
    f.setBold(bold);
    return f;
}

// The columns of the listing as displayed (twips): line number, picture, description.
constexpr double TableLeft = 1100, PictureLeft = 1750, DescriptionLeft = 2230, TableRight = 10000;
// All of these are twips, converted to device pixels by dpi / 1440.
constexpr double TextInset = 70;       // from a column's edge to its text
constexpr double TextTop = 100;        // from a row's top to its first line
// The smallest row height, also used as the picture's box height in printOne.
constexpr double MinimumRowHeight = 475;

// Breaks text into lines no wider than `width`: at blanks, and inside a word too long for a line.
QStringList wrapToWidth(const QString& text, double width, const std::function<double(const QString&)>& measure)
{
    // Each word is tried appended to the current line; a word that does not fit closes the line
    // and, if still too wide alone, is cut into the longest leading pieces that fit, the remainder
    // starting the next line. Blank-only lines are dropped, but an empty input still yields one
    // empty line.
    QStringList lines;
    QString line;
    auto fits = [&](const QString& s) { return measure(s) <= width; };
    const QStringList words = text.split(QLatin1Char(' '));
    for (int i = 0; i < words.size(); ++i) {
        QString word = words[i];
        const QString joined = i == 0 ? word : line + QLatin1Char(' ') + word;
        if (fits(joined)) {
            line = joined;
            continue;
        }
        if (!line.trimmed().isEmpty())
            lines << line;
        line.clear();
        while (!word.isEmpty() && !fits(word)) {
            int n = word.size() - 1;
            // Stops at one character, so a piece is never empty even when a single character is
            // wider than the line.
            while (n > 1 && !fits(word.left(n)))
                --n;
            lines << word.left(n);
            word = word.mid(n);
        }
        line = word;
    }
    if (!line.trimmed().isEmpty() || lines.isEmpty())
        lines << line;
    return lines;
}

}  // namespace

ListingRowLayout layoutListingRow(const QString& description, QPaintDevice* device)
{
    // Twips to device pixels: at 96 dpi one twip is 96 / 1440 = 0.0667 pixels.
    const double scale = device->logicalDpiX() / 1440.0;
    const QFontMetricsF fm(listingFont(false), device);
    const double lineHeight = fm.height() / scale;
    ListingRowLayout r;
    const double textLeft = DescriptionLeft + TextInset;
    // Example: 10000 - 70 - (2230 + 70) = 7630 twips of text width.
    const double textWidth = TableRight - TextInset - textLeft;
    r.lines = wrapToWidth(description, textWidth, [&](const QString& s) { return fm.horizontalAdvance(s) / scale; });
    // Example: one line of 240 twips gives 2 * 100 + 240 = 440, so the row takes the minimum of
    // 475; three lines give 920.
    const double height = qMax(MinimumRowHeight, 2 * TextTop + r.lines.size() * lineHeight);
    r.row = QRectF(TableLeft, 0, TableRight - TableLeft, height);
    r.descriptionColumn = QRectF(DescriptionLeft, 0, TableRight - DescriptionLeft, height);
    for (int i = 0; i < r.lines.size(); ++i)
        r.lineBoxes << QRectF(textLeft, TextTop + i * lineHeight, fm.horizontalAdvance(r.lines[i]) / scale, lineHeight);
    return r;
}

namespace {

// Draws lines of text down the page, twips as the unit, breaking pages at 90 % of the height.
class ListingPainter {
public:
    // Page height is kept in twips so it can be compared with the twip position m_y.
    ListingPainter(QPrinter& printer, QPainter& painter) : m_printer(printer), m_p(painter)
    {
        const QRectF page = printer.pageRect(QPrinter::DevicePixel);
        m_scale = printer.resolution() / 1440.0;
        m_pageHeight = page.height() / m_scale;
        setFont(false);
    }

    double y() const { return m_y; }
    void setY(double y) { m_y = y; }
    double lineHeight() const { return m_lineHeight; }

    void setFont(bool bold)
    {
        const QFont f = listingFont(bold);
        m_p.setFont(f);
        m_lineHeight = QFontMetricsF(f, &m_printer).height() / m_scale;
    }

    void text(double x, const QString& s)
    {
        // Adding the ascent makes m_y the top of the text line instead of its baseline.
        m_p.drawText(QPointF(x * m_scale, (m_y * m_scale) + QFontMetricsF(m_p.font(), &m_printer).ascent()), s);
    }
    void line(const QString& s)
    {
        text(0, s);
        m_y += m_lineHeight;
    }
    void textAt(double x, double y, const QString& s)
    {
        m_p.drawText(QPointF(x * m_scale, y * m_scale + QFontMetricsF(m_p.font(), &m_printer).ascent()), s);
    }
    void drawLine(double x1, double y1, double x2, double y2)
    {
        m_p.drawLine(QPointF(x1 * m_scale, y1 * m_scale), QPointF(x2 * m_scale, y2 * m_scale));
    }
    void box(double x1, double y1, double x2, double y2, const QColor& fill)
    {
        const QRectF r(QPointF(x1 * m_scale, y1 * m_scale), QPointF(x2 * m_scale, y2 * m_scale));
        m_p.fillRect(r, fill);
        m_p.setPen(QPen(Qt::black, 0));
        m_p.drawRect(r);
    }
    void picture(int index, double x, double y, double size)
    {
        // At least 8 pixels, so a tiny size on a low-resolution device still asks for a usable
        // picture.
        const int px = qMax(8, int(size * m_scale));
        m_p.drawPixmap(QRectF(x * m_scale, y * m_scale, size * m_scale, size * m_scale), linePixmap(index, px),
                       QRectF(0, 0, px, px));
    }
    // Breaks come at 90 % of the page height, leaving the rest as a bottom margin.
    bool pastBreak() const { return m_y > m_pageHeight * 0.9; }
    // Whether a block this tall still ends on the page from here.
    bool fits(double height) const { return m_y + height <= m_pageHeight; }
    QPaintDevice* device() const { return &m_printer; }
    void newPage()
    {
        // A refused page throws, which printListing catches to abort the job and report the error.
        if (!m_printer.newPage())
            throw std::runtime_error("the printer refused a new page");
        m_y = 0;
    }

private:
    QPrinter& m_printer;
    QPainter& m_p;
    double m_scale = 1;
    double m_pageHeight = 15000;
    double m_y = 0;
    double m_lineHeight = 240;
};

void header(ListingPainter& lp, const ListingContent& c)
{
    // Built with the current date and time, so each printed copy's header shows when it was drawn.
    const ListingHeader h = listingHeader(c.caption, c.AppTitle, c.firmwareLine, settings(), QDateTime::currentDateTime());
    lp.setFont(false);
    for (int i = 0; i < 4; ++i)
        lp.line(QString());
    lp.setFont(true);
    lp.line(h.title);
    lp.line(h.rule);
    lp.line(QString());
    lp.setFont(false);
    for (const QString& d : h.details)
        lp.line(d.isEmpty() ? QString() : PrintMargin() + d);
    lp.line(h.rule);
    lp.line(QString());
    lp.line(QString());
}

void printOne(ListingPainter& lp, ListingForm form, const ListingContent& c)
{
    header(lp, c);
    // Every page after the first begins with five blank lines; setFont restores the regular font
    // before them.
    auto startPage = [&lp](bool setFont) {
        lp.newPage();
        if (setFont)
            lp.setFont(false);
        for (int i = 0; i < 5; ++i)
            lp.line(QString());
    };
    // Starts a page only once the position is past the 90 % mark, and returns whether it did.
    auto pageBreak = [&lp, &startPage](bool setFont) {
        if (!lp.pastBreak())
            return false;
        startPage(setFont);
        return true;
    };
    switch (form) {
    case ListingForm::SourceCode:
        for (const QString& line : sourceListingLines(c.source)) {
            lp.line(line);
            // Source lines never change font, so the regular font set at the end of the header
            // stays in use.
            pageBreak(false);
        }
        break;
    case ListingForm::TextOnly:
        for (int i = 0; i < c.descriptions.size(); ++i) {
            lp.line(descriptionListingLine(i + 1, c.descriptions.at(i)));
            pageBreak(true);
        }
        break;
    case ListingForm::AsDisplayed: {
        // The column heading band, 400 twips tall with a light yellow fill, drawn at the top of
        // each page of the table.
        auto heads = [&lp] {
            const double y0 = lp.y();
            lp.box(TableLeft, y0, TableRight - 2, y0 + 400, QColor(0xFF, 0xFF, 0xC0));
            lp.textAt(1200, y0 + 25, QStringLiteral("Line"));
            lp.textAt(1950, y0 + 25, QStringLiteral("/"));
            lp.textAt(2400, y0 + 25, QStringLiteral("Description"));
            lp.setY(y0 + 400);
        };
        heads();
        bool firstOnPage = true;
        for (int i = 0; i < c.descriptions.size(); ++i) {
            const ListingRowLayout row = layoutListingRow(c.descriptions.at(i), lp.device());
            const double rowHeight = row.row.height();
            // A row taller than what is left of the page starts the next one.
            if (!firstOnPage && !lp.fits(rowHeight)) {
                lp.drawLine(TableLeft, lp.y(), TableRight, lp.y());
                startPage(true);
                heads();
            }
            firstOnPage = false;
            const double y = lp.y();
            // A row without an icon number gets picture 1; the picture sits 30 twips inside its
            // cell and is 475 - 60 = 415 twips square.
            lp.picture(c.icons.value(i, 1), PictureLeft + 30, y + 30, MinimumRowHeight - 60);
            lp.textAt(1200, y + TextTop, QString::number(i + 1));
            for (int k = 0; k < row.lines.size(); ++k)
                lp.textAt(row.lineBoxes[k].left(), y + row.lineBoxes[k].top(), row.lines[k]);
            lp.drawLine(TableLeft, y, TableRight, y);
            // Vertical edges of all four columns, drawn for the row's full height.
            for (double x : {TableLeft, PictureLeft, DescriptionLeft, TableRight})
                lp.drawLine(x, y, x, y + rowHeight);
            lp.setY(y + rowHeight);
            // No break after the last row, so the listing never ends with an empty page holding
            // only a heading.
            if (lp.pastBreak() && i + 1 < c.descriptions.size()) {
                lp.drawLine(TableLeft, y + rowHeight, TableRight, y + rowHeight);
                // pastBreak is already true here, so this always starts a new page.
                pageBreak(true);
                heads();
                firstOnPage = true;
            }
        }
        lp.drawLine(TableLeft, lp.y(), TableRight, lp.y());
        break;
    }
    }
}

}  // namespace

bool printListing(QPrinter& printer, ListingForm form, const ListingContent& content, int copies, Prompter& prompter)
{
    QPainter painter;
    try {
        if (!painter.begin(&printer))
            throw std::runtime_error("the printer could not be opened");
        ListingPainter lp(printer, painter);
        // At least one copy is printed even for zero or a negative count; each further copy starts
        // on a new page.
        for (int copy = 0; copy < qMax(1, copies); ++copy) {
            if (copy > 0)
                lp.newPage();
            printOne(lp, form, content);
        }
        painter.end();
        return true;
    } catch (const std::exception& e) {
        // Only a job that was opened is aborted, which discards what was already sent.
        if (painter.isActive())
            printer.abort();
        prompter.message(QStringLiteral("An unexpected error occurred while printing the program. Error description: ") +
                             QString::fromLocal8Bit(e.what()),
                         Icon::Exclamation);
        return false;
    }
}

int& PrintPrgDialog::lastCopies()
{
    // The copy count and form persist across dialog openings for the life of the process, not
    // across runs.
    static int copies = 1;
    return copies;
}

int& PrintPrgDialog::lastForm()
{
    static int form = 0;
    return form;
}

PrintPrgDialog::PrintPrgDialog(Prompter& prompter, ProgramDocument& doc, PrgPrintContext context, QWidget* parent)
    : QDialog(parent), m_prompter(prompter), m_doc(doc), m_context(std::move(context))
{
    setObjectName(QStringLiteral("PrintPrg"));
    setWindowTitle(QStringLiteral("Print Program"));
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* frame = new QGroupBox(QStringLiteral("Print"), this);
    auto* fl = new QVBoxLayout(frame);
    m_forms = new QButtonGroup(this);
    const QStringList captions = {QStringLiteral("Program as displayed"), QStringLiteral("Text Only"),
                                  QStringLiteral("Source Code")};
    // The button ids 0 to 2 are cast to and from ListingForm, so this caption order must follow
    // the enum's values.
    for (int i = 0; i < 3; ++i) {
        auto* b = new QRadioButton(captions[i], frame);
        m_forms->addButton(b, i);
        fl->addWidget(b);
    }
    left->addWidget(frame);
    auto* copiesRow = new QHBoxLayout;
    copiesRow->addWidget(new QLabel(QStringLiteral("Number of Copies:"), this));
    m_copies = new QLineEdit(QString::number(lastCopies()), this);
    m_copies->setMaximumWidth(60);
    // Digits only, as they are typed.
    m_copies->setValidator(new QIntValidator(1, 999, m_copies));
    copiesRow->addWidget(m_copies);
    copiesRow->addStretch(1);
    left->addLayout(copiesRow);
    layout->addLayout(left, 1);

    auto* buttons = new QVBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    auto* setup = new QPushButton(QStringLiteral("&Setup ..."), this);
    auto* help = new QPushButton(QStringLiteral("&Help"), this);
    for (QPushButton* b : {ok, cancel, setup, help})
        buttons->addWidget(b);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &PrintPrgDialog::onOk);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    help->setObjectName(QStringLiteral("btnHelp"));
    connect(help, &QPushButton::clicked, this, [this] { HelpWindow::open(HelpWindow::pageFor(this), this); });
    connect(setup, &QPushButton::clicked, this, [this] {
        QPrintDialog d(&sharedPrinter(), this);
        labelForPrintSetup(d);
        d.exec();
    });
    chooseForm(static_cast<ListingForm>(lastForm()));
}

void PrintPrgDialog::chooseForm(ListingForm form)
{
    // An id with no button leaves the choice unchanged.
    if (QAbstractButton* b = m_forms->button(static_cast<int>(form)))
        b->setChecked(true);
}

void PrintPrgDialog::onOk()
{
    bool ok = false;
    const int copies = m_copies->text().trimmed().toInt(&ok);
    if (!ok || copies <= 0) {
        m_prompter.message(QStringLiteral("Number of copies should be greater than zero."));
        return;
    }
    // Answering No to the confirmation returns before the count and form are stored.
    if (copies > 10 && m_prompter.message(QStringLiteral("Are you sure you want to print %1 copies?").arg(copies),
                                          Icon::Question, Buttons::YesNo) == Answer::No)
        return;
    lastCopies() = copies;
    // checkedId is -1 when no button is checked; that falls back to form 0.
    lastForm() = qMax(0, m_forms->checkedId());
    const ListingForm form = static_cast<ListingForm>(lastForm());

    ListingContent content;
    content.caption = m_context.caption;
    content.AppTitle = m_context.AppTitle;
    const int last = lastPrintedRow(m_doc);
    const LinePresentation& p = linePresentation();
    // Each row's description and icon are taken through the presentation callbacks, with an empty
    // text and icon 1 when a callback is not set.
    for (int row = 1; row <= last; ++row) {
        m_doc.CurrentLine = m_doc.Lines[row];
        content.descriptions << (p.description ? p.description(m_doc.Lines[row]) : QString());
        content.icons << (p.iconIndex ? p.iconIndex(m_doc.Lines[row]) : 1);
    }
    // Restores the current line to the row at CurrentRow after the loop changed it.
    m_doc.CurrentLine = m_doc.Lines[m_doc.CurrentRow];
    if (form == ListingForm::SourceCode && m_context.sourceCode)
        content.source = m_context.sourceCode();

    if (!confirmPdfTarget(sharedPrinter(), m_prompter, QStringLiteral("Print Program")))
        return;

    // The dialog stays disabled until go runs and closes it.
    setEnabled(false);
    // Captures a copy of the content and is mutable so the firmware line can be filled in; the
    // dialog is accepted whether or not printing succeeded.
    auto go = [this, form, content, copies](const QString& firmwareLine) mutable {
        content.firmwareLine = firmwareLine;
        const bool done = printListing(sharedPrinter(), form, content, copies, m_prompter);
        if (done)
            reportPdfTarget(sharedPrinter(), m_prompter, QStringLiteral("The program"));
        if (printed)
            printed(done);
        accept();
    };
    if (firmwareLookup)
        firmwareLookup(go);
    else
        go(QStringLiteral("Controller firmware version: (no controller detected)"));
}

}  // namespace kelvanta
