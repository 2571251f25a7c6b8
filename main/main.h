#pragma once

#include "main/Anchors.h"
#include "main/Dialogs.h"
#include "main/EditingState.h"
#include "main/WindowOps.h"

#include <QEvent>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class DeviceTreeModel;
class TDeviceTreeView;
class TFilenameEdit;

// The message the window posts to itself once it is shown; it presses the load button.
constexpr QEvent::Type WM_AUTOLOAD = QEvent::Type(QEvent::User + 1);

// The main window: the map path, the device tree and the change log. It holds the editing state
// and turns Qt's events into workflow calls, each inside the error guard.
class TForm1 : public QWidget, public TEditingState, public IWindowOps {
    Q_OBJECT
public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    QPushButton *btnLoadConfig;
    TFilenameEdit *edtf1;
    QLabel *lbl1;
    TDeviceTreeView *tv1;
    QLabel *lbl2;
    QPlainTextEdit *mmo1;
    QLabel *lbl3;
    QLabel *lbl4;
    QLabel *lbl5;

    DeviceTreeModel *TreeModel() const { return FTreeModel; }

    // Replaces the Qt boxes and input query (the window does not take ownership); nullptr
    // brings the Qt ones back.
    void SetDialogs(IDialogs *dialogs);
    // Whether the supervisory program runs; the process check by default.
    void SetVeltornCheck(std::function<bool()> check) { FVeltornRunning = std::move(check); }

    // IWindowOps
    QString MapPath() override;
    void ClearLog() override;
    void AppendLog(const QString &line) override;
    TMsgResult ShowMessage(const TMessageBox &box) override;
    std::optional<QString> InputQuery(const QString &caption, const QString &prompt,
                                      const QString &initialValue) override;
    std::shared_ptr<void> ChangeToHourglass() override;
    void ExpandNode(TDeviceNode *node) override;

    // Handlers.
    void FormCreate();
    void FormShow();
    void btnLoadConfigClick();
    void tv1MouseDown(Qt::MouseButton button); // the right button renames the selected node
    void tv1KeyDown(int key);                  // F2, with any modifiers, as the right button
    bool tv1DragOver(TDeviceNode *target);
    void tv1DragDrop(TDeviceNode *target);
    // Whether the window may close.
    bool FormClose();
    void FormDestroy();

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void CreateControls();
    bool Guard(const std::function<void()> &handler);

    DeviceTreeModel *FTreeModel = nullptr;
    TAnchorLayout FAnchors;
    TQtDialogs FQtDialogs;
    IDialogs *FDialogs;
    std::function<bool()> FVeltornRunning;
    bool FShown = false;
};
