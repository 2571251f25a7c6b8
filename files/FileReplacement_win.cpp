// Replacing files on Windows: a flushed temporary beside the file, moved over it with
// MoveFileExW. (A first form, until saves run as one transaction.)
#include "files/FileReplacement.h"

#include "files/FileError.h"
#include "files/WinPath.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <windows.h>

#include <algorithm>

namespace {

// A file is written in pieces of this size rather than in one call, as on Linux.
constexpr qsizetype WritePiece = 1 << 20;

// The system's own description of an error, in the user's language.
QString reason(DWORD error)
{
    wchar_t *text = nullptr;
    // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text and store its address in
    // text, hence the cast. A length of 0 means that no message was found, and the number is shown
    // instead.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    QString result = length ? QString::fromWCharArray(text, int(length)).trimmed()
                            : QStringLiteral("Error %1").arg(error);
    // text is still null when no message was found, which LocalFree accepts.
    LocalFree(text);
    return result;
}

// Closes the handle when the staging of one file ends, whichever way it ends.
struct THandle {
    HANDLE Handle = INVALID_HANDLE_VALUE;
    ~THandle()
    {
        if (Handle != INVALID_HANDLE_VALUE)
            CloseHandle(Handle);
    }
};

// The attributes a replacement carries over: what the user set, not what the system keeps.
constexpr DWORD KeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                 FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

} // namespace

TFileReplacement::~TFileReplacement()
{
    for (const TStaged &staged : FStaged)
        if (!staged.Temporary.isEmpty())
            DeleteFileW(WidePath(staged.Temporary).c_str());
}

void TFileReplacement::Stage(const QString &path, QByteArrayView content)
{
    Stage(path, [content](const TSink &put) { put(content); });
}

void TFileReplacement::Stage(const QString &path, const TWriter &write)
{
    const QString shown = QDir::toNativeSeparators(path);
    const QString target = QFileInfo(path).absoluteFilePath();
    // Read once, before anything is written: the same value decides at the end which attributes
    // the temporary takes over. A file that does not exist yet gives INVALID_FILE_ATTRIBUTES and
    // passes.
    const DWORD attributes = GetFileAttributesW(WidePath(target).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        throw EFileWriteError(shown, reason(ERROR_ACCESS_DENIED));

    const QFileInfo targetInfo(target);
    THandle file;
    QString temporary;
    // CREATE_NEW refuses a name that exists, and only that refusal leads to another random name;
    // any other error is thrown at once. For a.map the number 4217 is padded to six digits and
    // gives .a.map.004217.
    for (int attempt = 0; attempt < 100 && file.Handle == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = targetInfo.absolutePath() + QStringLiteral("/.") + targetInfo.fileName() +
                    QStringLiteral(".%1").arg(QRandomGenerator::global()->generate() % 1000000, 6,
                                              10, QLatin1Char('0'));
        file.Handle = CreateFileW(WidePath(temporary).c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file.Handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            throw EFileWriteError(shown, reason(GetLastError()));
    }
    if (file.Handle == INVALID_HANDLE_VALUE)
        throw EFileWriteError(shown, reason(ERROR_FILE_EXISTS));
    // Recorded only once the file was created here, so the destructor cannot delete a file of the
    // same name that belongs to someone else.
    FStaged.push_back({path, target, temporary});

    const auto fail = [&](DWORD error) {
        // Closed before the deletion, because a file opened with share mode 0 cannot be deleted
        // while the handle is open. Resetting the handle keeps THandle from closing it again.
        CloseHandle(file.Handle);
        file.Handle = INVALID_HANDLE_VALUE;
        DeleteFileW(WidePath(temporary).c_str());
        FStaged.back().Temporary.clear();
        throw EFileWriteError(shown, reason(error));
    };
    const TSink put = [&](QByteArrayView bytes) {
        const char *data = bytes.data();
        qsizetype left = bytes.size();
        // WriteFile may take less than it was offered, so data and left advance by what was
        // written: 2.5 MiB normally goes out as 1, 1 and 0.5 MiB.
        while (left > 0) {
            DWORD written = 0;
            if (!WriteFile(file.Handle, data, DWORD(std::min(left, WritePiece)), &written, nullptr))
                fail(GetLastError());
            // A success that wrote nothing would otherwise repeat this loop forever.
            if (written == 0)
                fail(ERROR_DISK_FULL);
            data += written;
            left -= qsizetype(written);
        }
    };
    write(put);
    if (!FlushFileBuffers(file.Handle))
        fail(GetLastError());
    // THandle gives the handle up before the close, so that its destructor does not close it a
    // second time.
    const HANDLE handle = file.Handle;
    file.Handle = INVALID_HANDLE_VALUE;
    if (!CloseHandle(handle))
        fail(GetLastError());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & KeptAttributes) &&
        !SetFileAttributesW(WidePath(temporary).c_str(), attributes & KeptAttributes))
        fail(GetLastError());
}

void TFileReplacement::Commit()
{
    // MOVEFILE_WRITE_THROUGH returns only after the move has reached the disk, so no folder is
    // flushed here. When one move fails, the files before it stay replaced, and the destructor
    // removes the temporaries that remain.
    for (TStaged &staged : FStaged) {
        if (!MoveFileExW(WidePath(staged.Temporary).c_str(), WidePath(staged.Target).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            throw EFileWriteError(QDir::toNativeSeparators(staged.Path), reason(GetLastError()));
        staged.Temporary.clear();
    }
}
