// libxml2 reaches every code page through iconv here.
#include "XMLSystemEncodings.h"

void RegisterSystemEncodings() {}
