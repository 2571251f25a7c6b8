#pragma once

#include "workflows/WindowOps.h"

#include <QStringList>
#include <optional>

// The window operations of the command-line tool. Nobody is asked anything: questions are
// answered by the tool's rules. What the workflows show is kept for the session to print: the
// change log and the counts as the report, message boxes as messages, each on one line.
class TTerminalWindow : public IWindowOps {
public:
    explicit TTerminalWindow(QString mapPath);

    // How the rules answer the questions of the next workflow.
    bool Merge = false;
    // The name the next input query answers with (a rename's new name).
    std::optional<QString> NextName;

    struct TMessage {
        QString Text;          // the box's text on one line
        bool Declined = false; // a question no rule answers, declined since nobody is asked
    };
    // The change-log lines, each followed by its counts ("   Изменено …"), since the last call.
    QStringList TakeReport() { return std::exchange(FReport, {}); }
    // The message boxes shown since the last call.
    std::vector<TMessage> TakeMessages() { return std::exchange(FMessages, {}); }
    // Whether a merge question was declined, for want of --merge, since the last call.
    bool TakeMergeDeclined() { return std::exchange(FMergeDeclined, false); }

    QString MapPath() override { return FMapPath; }
    void ClearLog() override {}
    void AppendLog(const QString &line) override { FReport.append(line); }
    TMsgResult ShowMessage(const TMessageBox &box) override;
    std::optional<QString> InputQuery(const QString &caption, const QString &prompt,
                                      const QString &initialValue) override;
    std::shared_ptr<void> ShowBusyCursor() override { return nullptr; }
    void ExpandNode(TDeviceNode *) override {}
    void ShowStatus(const QString &text, bool warning) override;

private:
    QString FMapPath;
    QStringList FReport;
    QString FLastStatus; // shared by the report's lines of the same counts
    std::vector<TMessage> FMessages;
    bool FMergeDeclined = false;
};
