#pragma once

#include <QString>
#include <memory>
#include <optional>

class TDeviceNode;

// What the workflows ask of the main window. TMainWindow implements it with Qt; tests implement it
// with scripted answers and a record of every question.

enum class TMsgIcon { Error, Warning, Information, Question };
enum class TMsgButtons { OK, OKCancel, YesNo };
enum class TMsgResult { OK, Cancel, Yes, No };

// Two kinds of message box, as the window shows them.
enum class TMsgKind {
    Application, // modal to the main window, not top-most
    TopMost      // owned by the main window and kept above all other windows
};

// What a question asks, so that a front end without a user (the command-line tool) can answer it
// by its own rules. The window shows the text and ignores this.
enum class TQuestion {
    None,                // not a question, or one no front end answers by rule
    RemoveUnusedServers, // the load offers to delete servers the map does not name
    ConfirmMove,         // move a device onto another server?
    ConfirmMerge,        // the target server has a device of that name: merge them?
    SaveChanges,         // the close asks whether to save
    DiscardEdits         // a load would drop unsaved edits: drop them?
};

struct TMessageBox {
    TMsgKind Kind = TMsgKind::Application;
    QString Text;
    TMsgIcon Icon = TMsgIcon::Information;
    TMsgButtons Buttons = TMsgButtons::OK;
    TMsgResult DefaultButton = TMsgResult::OK;
    TQuestion Question = TQuestion::None;
};

class IWindowOps {
public:
    virtual ~IWindowOps() = default;

    // The map file name the path box gives (existing file, existing folder, quotes, first space).
    virtual QString MapPath() = 0;

    // The change log.
    virtual void ClearLog() = 0;
    virtual void AppendLog(const QString &line) = 0;

    // Shows a modal message box (caption: the application title) and returns the button pressed;
    // Esc and the close box give Cancel (No for a yes/no box, OK for a box with OK alone).
    virtual TMsgResult ShowMessage(const TMessageBox &box) = 0;

    // The input query: caption, prompt, initial value shown fully selected, at most 255
    // characters, buttons "OK" and "Cancel". The edited value, or nothing on Cancel.
    virtual std::optional<QString> InputQuery(const QString &caption, const QString &prompt,
                                              const QString &initialValue) = 0;

    // The busy (hourglass) cursor until the returned guard is released.
    virtual std::shared_ptr<void> ShowBusyCursor() = 0;

    // Shows the node's children (not theirs).
    virtual void ExpandNode(TDeviceNode *node) = 0;

    // The status line under the change log: what the last edit did. A warning asks for the
    // user's attention (an edit that changed nothing).
    virtual void ShowStatus(const QString &text, bool warning)
    {
        (void)text;
        (void)warning;
    }
};
