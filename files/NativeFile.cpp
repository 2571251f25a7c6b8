// The parts of NativeFile.h that are the same on every system.
#include "files/NativeFile.h"

#include <utility>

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
    // Close runs after a failed write or flush too, but its error counts only when nothing failed
    // before it.
    if (const std::error_code closed = file.Close(); !error)
        error = closed;
    if (error)
        Remove(name);
    return error;
}

TNativeFile::~TNativeFile()
{
    CloseNativeHandle(FHandle);
}

// The source is left with -1, so that only one of the two objects closes the handle.
TNativeFile::TNativeFile(TNativeFile &&other) noexcept : FHandle(std::exchange(other.FHandle, -1))
{}

TNativeFile &TNativeFile::operator=(TNativeFile &&other) noexcept
{
    // Without this test, moving an object to itself would close its handle and lose it.
    if (this != &other) {
        CloseNativeHandle(FHandle);
        FHandle = std::exchange(other.FHandle, -1);
    }
    return *this;
}

TNativeFolder::~TNativeFolder()
{
    CloseNativeHandle(FHandle);
}

TNativeFolder::TNativeFolder(TNativeFolder &&other) noexcept
    : FHandle(std::exchange(other.FHandle, -1)), FPath(std::move(other.FPath))
{}

TNativeFolder &TNativeFolder::operator=(TNativeFolder &&other) noexcept
{
    if (this != &other) {
        // The folder held so far is closed first, as its handle would be lost once overwritten.
        CloseNativeHandle(FHandle);
        FHandle = std::exchange(other.FHandle, -1);
        FPath = std::move(other.FPath);
    }
    return *this;
}
