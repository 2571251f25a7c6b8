/*
 * Lets a save go on, throw or stop the process after each step. One fault is held for the whole
 * process: a set one wins, otherwise the environment is read at the first query and kept.
 */
#include "files/SaveFault.h"

#include "files/FileError.h"
#include "files/NativeFile.h"

#include <QDir>
#include <QString>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <system_error>

namespace {

TSaveFault FromEnvironment()
{
    const QString text = qEnvironmentVariable("MAPTAGS_SAVE_FAULT");
    const qsizetype colon = text.indexOf(u':');
    TSaveFault fault;
    bool number = false;
    // With no colon this parses the whole text, so "5" gives a number; the colon test below still
    // leaves the fault off.
    const int step = text.mid(colon + 1).toInt(&number);
    if (colon < 0 || !number)
        return fault;
    if (text.left(colon) == QLatin1String("fail"))
        fault.Kind = TSaveFault::TKind::Fail;
    else if (text.left(colon) == QLatin1String("stop"))
        fault.Kind = TSaveFault::TKind::Stop;
    fault.AfterStep = step;
    return fault;
}

std::optional<TSaveFault> &SetFault()
{
    static std::optional<TSaveFault> fault;
    return fault;
}

} // namespace

void SetSaveFault(const TSaveFault &fault)
{
    SetFault() = fault;
}

TSaveFault CurrentSaveFault()
{
    if (!SetFault())
        SetFault() = FromEnvironment();
    return *SetFault();
}

void PassSaveStep(TSaveStep step, const QString &path)
{
    const TSaveFault fault = CurrentSaveFault();
    // "fail:3" passes Locked and IntentWritten, then throws at BackupsMade, whose value is 3.
    if (fault.Kind == TSaveFault::TKind::None || fault.AfterStep != int(step))
        return;
    if (fault.Kind == TSaveFault::TKind::Stop)
        StopProcessNow();
    throw EFileWriteError(QDir::toNativeSeparators(path),
                          NativeReason(std::error_code(EIO, std::generic_category())));
}
