#pragma once

#include "window/Anchors.h"
#include "window/DeviceTreeModel.h"
#include "window/Dialogs.h"
#include "workflows/EditingState.h"
#include "workflows/WindowOps.h"

#include <QEvent>
#include <QUndoStack>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class QPushButton;
class QSplitter;
class TDeviceTreeView;
class TEdit;
class TFilenameEdit;
class TReferencesPanel;
class TKeyboardMove;
class TNodeContextMenu;
class TWindowSettings;

// The event the window posts to itself once it is shown; it presses the load button.
constexpr QEvent::Type AutoLoadEvent = QEvent::Type(QEvent::User + 1);

// The main window: the map path, the device tree and the change log. It owns the editing state
// and turns Qt's events into workflow calls, each inside the error guard.
class TMainWindow : public QWidget, public IWindowOps {
    Q_OBJECT
public:
    explicit TMainWindow(QWidget *parent = nullptr);

    // The smallest client area at which no two controls overlap.
    static constexpr QSize MinimumClient{800, 480};

    QPushButton *LoadButton;
    QPushButton *SaveButton; // "Сохранить", also Ctrl+S; enabled while there are unsaved edits
    TFilenameEdit *MapPathBox;
    QLabel *MapPathLabel;
    TDeviceTreeView *DeviceTreeView;
    // "Ссылки" under the tree, sharing its room through the splitter.
    TReferencesPanel *ReferencesPanel;
    QSplitter *TreeSplitter;
    QLabel *ChangeLogLabel;
    QPlainTextEdit *ChangeLog;
    QLabel *RenameHintLabel;
    QLabel *MoveHintLabel;
    QLabel *DeviceTreeLabel;
    QLineEdit *FilterBox; // "Поиск": shows the nodes whose text holds it
    QLabel *StatusLine;   // under the change log: what the last edit did
    QToolButton *UndoButton;
    QToolButton *RedoButton;
    QPushButton *ChangesButton; // "Изменения", also Ctrl+D; enabled while there are unsaved edits

    TEditingState &State() { return FState; }
    TDeviceTreeModel *TreeModel() { return &FTreeModel; }
    // The edits since the last load, for Ctrl+Z and Ctrl+Y (or Ctrl+Shift+Z).
    QUndoStack *UndoStack() { return &FUndoStack; }

    // Replaces the Qt boxes and input query (the window does not take ownership); nullptr
    // brings the Qt ones back.
    void SetDialogs(IDialogs *dialogs);
    // Whether the supervisory program runs; the process check by default.
    void SetVeltornCheck(std::function<bool()> check) { FVeltornRunning = std::move(check); }

    // Where the window remembers the maps read and its own geometry (the caller's; nothing is
    // remembered without): restores the geometry and fills the recent maps now.
    void SetSettings(TWindowSettings *settings);
    // The map the first load reads: the text for the path box, or none, in which case the window
    // starts empty with the path box focused and loads nothing. Without a call the first load
    // reads the box as it stands.
    void SetStartupMap(const std::optional<QString> &pathText);

    // The selected node's menu (the context-menu key or Shift+F10); other panels add entries.
    TNodeContextMenu *NodeMenu() const { return FNodeMenu; }
    // Ctrl+X and Ctrl+V on the tree.
    TKeyboardMove *KeyboardMove() const { return FKeyboardMove; }

    // IWindowOps
    QString MapPath() override;
    void ClearLog() override;
    void AppendLog(const QString &line) override;
    TMsgResult ShowMessage(const TMessageBox &box) override;
    std::optional<QString> InputQuery(const QString &caption, const QString &prompt,
                                      const QString &initialValue) override;
    std::shared_ptr<void> ShowBusyCursor() override;
    void ExpandNode(TDeviceNode *node) override;
    void ShowStatus(const QString &text, bool warning) override;

    // The load button "Прочитать".
    void Load();
    // Saves the edits now (Ctrl+S or "Сохранить"); the session goes on.
    void SaveNow();
    // A map chosen through the path box's browse button: put in the box. With unsaved edits only
    // when the user agrees to drop them, and the chosen map is then loaded at once.
    void MapChosen(const QString &path);
    // Renames the selected node (the right button on the tree, or the node menu).
    void RenameSelected();
    // F2 or Enter on the tree: as RenameSelected, but the protocol node says why it keeps its name.
    void RenameSelectedByKey();
    // Moves the selected device onto the server the tree's drop landed on.
    void MoveSelectedOnto(TDeviceNode *server);
    // Moves a device onto a server with the drop's workflow and questions (Ctrl+V, the menu).
    void MoveDeviceOnto(TDeviceNode *device, TDeviceNode *server);
    // Opens the selected node's menu at a point of the tree's viewport.
    void ShowNodeMenu(const QPoint &viewportPoint);
    // Puts the node's map reference on the clipboard.
    void CopyPath(TDeviceNode *node);
    // Asks whether to save and saves; whether the window may close.
    bool ConfirmClose();
    // Shows every unsaved change ("Изменения", Ctrl+D) in a modal view that changes nothing.
    void ShowChanges();
    // The edits the files on disk do not hold yet, in the order made. Edits saved and then taken
    // back are changes too, but their journal no longer describes the document: only their
    // number is known (TakenBackSinceSave).
    std::vector<const TEdit *> UnsavedEdits() const;
    int TakenBackSinceSave() const { return FSavedIndex - FKeptSince; }

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void CreateControls();
    void AppendLinkDateToTitle();
    void WarnAndStartLoading();
    // Runs a handler inside the error guard, then shows what it left: the "*" of unsaved edits
    // and the warning marks of unregistered servers.
    bool Guard(const std::function<void()> &handler);
    void ShowEditingState();
    // The references of the selected node, as the map now holds them.
    void ShowReferences();
    // Puts an edit a workflow made on the undo stack.
    void Keep(std::unique_ptr<TEdit> edit);
    // Runs an undo or a redo, then selects the node it changed and scrolls it into view.
    void UndoOrRedo(const std::function<void()> &run);
    // After a load: the map it read heads the recent maps.
    void RememberLoadedMap();
    // The folder the browse dialog opens in: the path box's map's, else the loaded map's.
    QString CurrentMapFolder();
    void CreateKeyboardAndMenus();

    // The tree model listens to the state's tree: it is declared after the state so that it
    // goes first.
    TEditingState FState;
    TDeviceTreeModel FTreeModel{FState.Tree};
    // Its edits refer to the state: it goes before it.
    QUndoStack FUndoStack;
    // The stack's index at the last save (0 after a load), and the lowest it has been since:
    // the edits below it are in the files as they are now.
    int FSavedIndex = 0;
    int FKeptSince = 0;
    TAnchorLayout FAnchors;
    TQtDialogs FQtDialogs;
    IDialogs *FDialogs;
    std::function<bool()> FVeltornRunning;
    TWindowSettings *FSettings = nullptr;
    TNodeContextMenu *FNodeMenu = nullptr;
    TKeyboardMove *FKeyboardMove = nullptr;
    bool FAutoLoad = true;
    // While a rename asks for its name: what it would do, for the question to show.
    const TRenamePreviewer *FRenamePreviewer = nullptr;
    bool FShown = false;
};
