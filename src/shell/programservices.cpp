/*
 * Hands out one shared ProgramServices, built on the first call.
 */
#include "shell/programservices.h"

namespace kelvanta {

ProgramServices& programServices()
{
    static ProgramServices services;
    return services;
}

}  // namespace kelvanta
