#pragma once

#include "workflows/WindowOps.h"

#include <QStringList>
#include <cstdio>
#include <optional>

// The window operations of the command-line tool. Nobody is asked anything: questions are
// answered by the tool's rules, message boxes go to standard error, and the change log to
// standard output.
class TTerminalWindow : public IWindowOps {
public:
    TTerminalWindow(QString mapPath, std::FILE *out, std::FILE *err);

    // How the rules answer the questions of the next workflow.
    bool RemoveUnusedServers = false;
    bool Merge = false;
    // The name the next input query answers with (a rename's new name).
    std::optional<QString> NextName;

    // The change-log lines since the last ClearLog.
    const QStringList &Log() const { return FLog; }
    // Message boxes with the error or warning icon shown since the last call, and forgets them.
    int TakeComplaints();

    QString MapPath() override { return FMapPath; }
    void ClearLog() override { FLog.clear(); }
    void AppendLog(const QString &line) override;
    TMsgResult ShowMessage(const TMessageBox &box) override;
    std::optional<QString> InputQuery(const QString &caption, const QString &prompt,
                                      const QString &initialValue) override;
    std::shared_ptr<void> ShowBusyCursor() override { return nullptr; }
    void ExpandNode(TDeviceNode *) override {}
    // The counts of an edit, on standard output after its log line.
    void ShowStatus(const QString &text, bool warning) override;

private:
    void Print(std::FILE *stream, const QString &text);

    QString FMapPath;
    std::FILE *FOut;
    std::FILE *FErr;
    QStringList FLog;
    int FComplaints = 0;
};
