/*
 * Stands in for the real window in workflow tests and lets GoogleTest compare and print what it
 * recorded. A test queues replies first, then runs a workflow; each question is stored before a
 * reply is taken from the front of its queue. A question with no reply left fails the test but
 * still returns a refusal, so the workflow can finish. The recorded lists are then compared with
 * the expected ones.
 */
#pragma once

#include "model/DeviceTree.h"
#include "workflows/PathRules.h"
#include "workflows/WindowOps.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <deque>
#include <ostream>
#include <vector>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

inline bool operator==(const TMessageBox &a, const TMessageBox &b)
{
    return a.Kind == b.Kind && a.Text == b.Text && a.Icon == b.Icon && a.Buttons == b.Buttons &&
           a.DefaultButton == b.DefaultButton;
}

inline void PrintTo(const TMessageBox &box, std::ostream *os)
{
    // The enumerator's integer value is the index here and in the next three arrays, so their
    // order must follow the enums, and a new enumerator without an entry would read past the end.
    static const char *kinds[] = {"Application", "TopMost"};
    static const char *icons[] = {"Error", "Warning", "Information", "Question"};
    static const char *buttons[] = {"OK", "OKCancel", "YesNo"};
    static const char *results[] = {"OK", "Cancel", "Yes", "No"};
    *os << "{" << kinds[int(box.Kind)] << ", \"" << box.Text.toStdString() << "\", "
        << icons[int(box.Icon)] << ", " << buttons[int(box.Buttons)] << ", default "
        << results[int(box.DefaultButton)] << "}";
}

struct TInputQueryCall {
    QString Caption, Prompt, InitialValue;
    bool operator==(const TInputQueryCall &) const = default;
};

inline void PrintTo(const TInputQueryCall &call, std::ostream *os)
{
    *os << "{\"" << call.Caption.toStdString() << "\", \"" << call.Prompt.toStdString() << "\", \""
        << call.InitialValue.toStdString() << "\"}";
}

// The window as the workflows see it: answers come from a script, and every question, log
// line and expanded node is recorded.
class TFakeWindow : public IWindowOps {
public:
    // What the path box holds; MapPath applies the box's own rule to it.
    QString BoxText;

    std::deque<TMsgResult> Answers;            // for ShowMessage, in order
    std::deque<std::optional<QString>> Inputs; // for InputQuery, in order (nullopt: Cancel)

    std::vector<TMessageBox> Boxes;
    // Filled together with Boxes, so the same index means the same box.
    std::vector<bool> HourglassDuringBox; // whether the hourglass was on while each box showed
    std::vector<TInputQueryCall> Queries;
    // The starting line lets a test tell a log that was never cleared from one cleared and left
    // empty.
    QStringList Log{QStringLiteral("mmo1")};
    int LogClears = 0;
    QStringList Expanded;
    int HourglassGuards = 0; // guards alive now
    int HourglassTimes = 0;  // guards handed out in all

    QString MapPath() override { return FileNameFromPathBox(BoxText); }

    void ClearLog() override
    {
        Log.clear();
        ++LogClears;
    }
    void AppendLog(const QString &line) override { Log.append(line); }

    TMsgResult ShowMessage(const TMessageBox &box) override
    {
        Boxes.push_back(box);
        HourglassDuringBox.push_back(HourglassGuards > 0);
        if (Answers.empty()) {
            ADD_FAILURE() << "unexpected message box: " << box.Text.toStdString();
            // ADD_FAILURE does not stop the test, and front() on an empty deque is undefined, so
            // it returns here: No for a YesNo box, Cancel for any other, even one with only OK.
            return box.Buttons == TMsgButtons::YesNo ? TMsgResult::No : TMsgResult::Cancel;
        }
        const TMsgResult answer = Answers.front();
        Answers.pop_front();
        return answer;
    }

    std::optional<QString> InputQuery(const QString &caption, const QString &prompt,
                                      const QString &initialValue) override
    {
        Queries.push_back({caption, prompt, initialValue});
        if (Inputs.empty()) {
            ADD_FAILURE() << "unexpected input query: " << prompt.toStdString();
            return std::nullopt;
        }
        const std::optional<QString> answer = Inputs.front();
        Inputs.pop_front();
        return answer;
    }

    std::shared_ptr<void> ShowBusyCursor() override
    {
        ++HourglassGuards;
        ++HourglassTimes;
        // A shared_ptr built with a deleter runs it even for a null pointer, once, when the last
        // copy goes. Two live guards give a count of 2, and dropping one leaves 1. The deleter
        // holds this, so no guard may outlive the window.
        return std::shared_ptr<void>(nullptr, [this](void *) { --HourglassGuards; });
    }

    // Keeps the text and not the pointer, so a later rename or deletion of the node leaves the
    // record intact.
    void ExpandNode(TDeviceNode *node) override { Expanded.append(node->Text()); }

    QString Status;
    bool StatusWarning = false;
    QStringList Statuses; // every status shown, in order
    void ShowStatus(const QString &text, bool warning) override
    {
        Status = text;
        StatusWarning = warning;
        Statuses.append(text);
    }

    // Every scripted answer was asked for.
    void ExpectScriptUsed() const
    {
        EXPECT_TRUE(Answers.empty()) << Answers.size() << " message box answers left";
        EXPECT_TRUE(Inputs.empty()) << Inputs.size() << " input answers left";
    }
};
