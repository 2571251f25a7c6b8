// The link date where executables carry no link time: the day the build ran.
#include "support/LinkDate.h"

#include "support/LinkStamp.h"

std::string GetLinkDate()
{
    return FormatLinkDate(kMaptagsBuildTime);
}
