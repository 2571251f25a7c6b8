#pragma once

#include "workflows/RenamePreview.h"
#include "workflows/WindowOps.h"

#include <QDialog>
#include <QTimer>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The modal questions of the main window. The window asks through this interface, so tests can
// answer from a script while the program uses the Qt boxes below.
class IDialogs {
public:
    virtual ~IDialogs() = default;
    virtual TMsgResult ShowMessage(const TMessageBox &box) = 0;
    // The same box with one more button, "Изменения…", which runs showChanges and asks again;
    // the box's own buttons keep their meaning.
    virtual TMsgResult ShowMessageOfferingChanges(const TMessageBox &box,
                                                  const std::function<void()> &showChanges)
    {
        (void)showChanges;
        return ShowMessage(box);
    }
    virtual std::optional<QString> InputQuery(const QString &caption, const QString &prompt,
                                              const QString &initialValue) = 0;
    // The input query of a rename, showing what the rename would do as the name is typed.
    virtual std::optional<QString> RenameQuery(const QString &caption, const QString &prompt,
                                               const QString &initialValue,
                                               const TRenamePreviewer &previewer)
    {
        static_cast<void>(previewer);
        return InputQuery(caption, prompt, initialValue);
    }
};

// Message boxes and the input query on Qt, owned by (and modal to) the window.
class TQtDialogs : public IDialogs {
public:
    explicit TQtDialogs(QWidget *window) : FWindow(window) {}
    TMsgResult ShowMessage(const TMessageBox &box) override;
    TMsgResult ShowMessageOfferingChanges(const TMessageBox &box,
                                          const std::function<void()> &showChanges) override;
    std::optional<QString> InputQuery(const QString &caption, const QString &prompt,
                                      const QString &initialValue) override;
    std::optional<QString> RenameQuery(const QString &caption, const QString &prompt,
                                       const QString &initialValue,
                                       const TRenamePreviewer &previewer) override;

    // The text of the extra button of ShowMessageOfferingChanges.
    static QString ShowChangesText() { return QStringLiteral("Изменения…"); }

private:
    QWidget *FWindow;
};

// The input query: a prompt, one line of at most 255 characters that starts fully selected,
// and the buttons "OK" (default) and "Cancel".
class TInputQueryDialog : public QDialog {
    Q_OBJECT
public:
    TInputQueryDialog(const QString &caption, const QString &prompt, const QString &initialValue,
                      QWidget *parent = nullptr);

    QString Value() const;
    // Shows under the line what a rename to the typed name would do, a moment after typing
    // stops, and keeps OK disabled while the name would be refused.
    void SetPreview(std::function<TRenamePreview(const QString &)> preview);
    // Brings the preview up to date with the line now.
    void UpdatePreview();
    // How long typing must pause before the preview follows.
    static constexpr int PreviewDelayMs = 120;
    // The width of a question with a preview, and how many characters of a line it shows.
    static constexpr int PreviewWidth = 640;
    static constexpr int PreviewLineLength = 80;

    QLabel *Prompt() const { return FPrompt; }
    QLabel *PreviewLabel() const { return FPreview; }
    QLabel *RefusalLabel() const { return FRefusal; }
    QLineEdit *Edit() const { return FEdit; }
    QPushButton *OkButton() const { return FOk; }
    QPushButton *CancelButton() const { return FCancel; }

private:
    QLabel *FPrompt;
    QLineEdit *FEdit;
    QLabel *FPreview;
    QLabel *FRefusal;
    QTimer FPreviewDelay;
    std::function<TRenamePreview(const QString &)> FPreviewOf;
    QPushButton *FOk;
    QPushButton *FCancel;
};

// The text as a box shows it: a "\r\n" pair is one line break. A text too wide or too long for a
// box on any screen (a list of thousands of servers on one line) is shortened in Shown: a line
// to its first MaxBoxLineLength characters, cut after the last comma or space among them where
// there is one, then "…"; of more than MaxBoxLines lines, the first and the last few, with a
// line "…" between. Whole is then the whole text, which the box offers as its details, where it
// scrolls; it is empty when nothing was cut.
constexpr qsizetype MaxBoxLineLength = 100;
constexpr qsizetype MaxBoxLines = 24;
struct TBoxText {
    QString Shown;
    QString Whole;
};
TBoxText BoxDisplayText(const QString &text);
