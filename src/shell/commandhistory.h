#pragma once
// The terminal's command history, as serial-terminal users expect it: Up walks back through
// the commands sent, Down forward again and finally back to what was being typed.

#include <QString>
#include <QStringList>

namespace kelvanta {

class CommandHistory {
public:
    // Records a sent command (an immediate repeat is kept once) and ends any browsing.
    void add(const QString& command);
    // The older entry, starting from the text being typed; the same oldest entry at the top.
    QString up(const QString& current);
    // The newer entry, and the text that was being typed after the newest one.
    QString down(const QString& current);
    const QStringList& entries() const { return m_entries; }
    static constexpr int MaxEntries = 100;

private:
    QStringList m_entries;
    int m_pos = -1;  // -1: not browsing
    QString m_draft;
};

}  // namespace kelvanta
