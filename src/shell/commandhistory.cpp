/*
 * Keeps a bounded list of sent commands and a browse position. Up saves the text being typed on
 * its first press, and Down hands that text back after passing the newest entry.
 */
#include "shell/commandhistory.h"

namespace kelvanta {

void CommandHistory::add(const QString& command)
{
    if (!command.trimmed().isEmpty() && (m_entries.isEmpty() || m_entries.constLast() != command)) {
        m_entries << command;
        // Once the list passes MaxEntries, the oldest commands drop off the front.
        while (m_entries.size() > MaxEntries)
            m_entries.removeFirst();
    }
    m_pos = -1;
    m_draft.clear();
}

QString CommandHistory::up(const QString& current)
{
    if (m_entries.isEmpty())
        return current;
    if (m_pos == -1) {
        m_draft = current;
        // Browsing starts at the newest entry, so the first Up returns the last command sent.
        m_pos = int(m_entries.size()) - 1;
    } else if (m_pos > 0) {
        --m_pos;
    }
    return m_entries.at(m_pos);
}

QString CommandHistory::down(const QString& current)
{
    if (m_pos == -1)
        return current;
    if (m_pos < int(m_entries.size()) - 1) {
        ++m_pos;
        return m_entries.at(m_pos);
    }
    m_pos = -1;
    return m_draft;
}

}  // namespace kelvanta
