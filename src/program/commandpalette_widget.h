#pragma once
// The Program Options palette (ProgOpt): command buttons grouped by kind, each with its
// picture. Clicking one asks the main window to start that command on the active program.

#include <QList>
#include <QString>
#include <QWidget>

class QPushButton;

namespace kelvanta {

struct PaletteCommand {
    int index;        // the button's index
    QString group;    // "Movement", "I/O", ...
    QString caption;  // "Move ", "Move && Output" ...
    QString tag;      // "move", "move&output" ...
    int picture;      // line picture number
    bool shown;
};
// Every button, shown or not, in the order the palette lays them out.
const QList<PaletteCommand>& paletteCommands();

class CommandPaletteWidget : public QWidget {
    Q_OBJECT
public:
    explicit CommandPaletteWidget(QWidget* parent = nullptr);
    // The button with this tag (nullptr for a tag the palette does not show).
    QPushButton* button(const QString& tag) const;

Q_SIGNALS:
    void commandChosen(const QString& tag);
    void doneClicked();
};

}  // namespace kelvanta
