#include "program/linedescription.h"

#include "program/sourceuptodate.h"
#include "setup/settings.h"

namespace kelvanta {

QString GetLineDescription(const ProgramLine&, const Settings&)
{
    SourceUpToDate() = false;
    return QStringLiteral(" ");
}

qint16 GetLineIconIndex(const ProgramLine&) { return 17; }

const QList<LineIcon>& lineIcons()
{
    static const QList<LineIcon> list;
    return list;
}

QString lineIconName(int) { return QStringLiteral("unknown"); }

}  // namespace kelvanta
