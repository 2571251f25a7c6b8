// The link date on Windows: the time stamp the linker wrote into the executable's PE file header.
#include "support/LinkDate.h"

#include <windows.h>

#include <stdexcept>

namespace {

std::uint32_t ExecutableLinkTime()
{
    // The header of the running executable as the loader mapped it: the same bytes as in the
    // file, read without opening the file by a name the ANSI code page might not hold.
    const auto *base = reinterpret_cast<const unsigned char *>(GetModuleHandleW(nullptr));
    const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
    if (!base || dos->e_magic != IMAGE_DOS_SIGNATURE)
        throw std::runtime_error("A call to an OS function failed");
    const auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
    if (nt->Signature != IMAGE_NT_SIGNATURE)
        throw std::runtime_error("A call to an OS function failed");
    return nt->FileHeader.TimeDateStamp;
}

} // namespace

std::string GetLinkDate()
{
    return FormatLinkDate(ExecutableLinkTime());
}
