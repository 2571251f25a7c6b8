// The parts of NativeFile.h that are the same on every system.
#include "files/NativeFile.h"

std::error_code
TNativeFolder::WriteNew(const QString &name, unsigned mode,
                        const std::function<std::error_code(TNativeFile &)> &write) const
{
    TNativeFile file;
    if (const std::error_code error = CreateNew(name, mode, file))
        return error;
    std::error_code error = write(file);
    if (!error)
        error = file.Flush();
    if (const std::error_code closed = file.Close(); !error)
        error = closed;
    if (error)
        Remove(name);
    return error;
}
