#include "window/MainWindow.h"

#include "support/CursorHelper.h"
#include "support/ErrorGuard.h"
#include "support/LinkDate.h"
#include "support/ProcessCheck.h"
#include "window/ChangesDialog.h"
#include "window/DeviceTreeModel.h"
#include "window/DeviceTreeView.h"
#include "window/EditCommand.h"
#include "window/FilenameEdit.h"
#include "workflows/PathRules.h"
#include "workflows/ServerInventory.h"
#include "workflows/Workflows.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QToolButton>

namespace {

// The designed client area, 20 pixels higher than the original form for the status line.
constexpr QSize DesignedClient(818, 598);

const TAnchors LeftTop = TAnchor::Left | TAnchor::Top;
const TAnchors LeftTopRight = TAnchor::Left | TAnchor::Top | TAnchor::Right;
const TAnchors TopRight = TAnchor::Top | TAnchor::Right;
const TAnchors AllSides = TAnchor::Left | TAnchor::Top | TAnchor::Right | TAnchor::Bottom;
const TAnchors LeftBottom = TAnchor::Left | TAnchor::Bottom;
const TAnchors LeftRightBottom = TAnchor::Left | TAnchor::Right | TAnchor::Bottom;
const TAnchors RightBottom = TAnchor::Right | TAnchor::Bottom;

} // namespace

TMainWindow::TMainWindow(QWidget *parent)
    : QWidget(parent), FAnchors(DesignedClient), FQtDialogs(this), FDialogs(&FQtDialogs),
      FVeltornRunning([] { return IsProcessRunning("veltorn.exe"); })
{
    CreateControls();
    AppendLinkDateToTitle();
}

void TMainWindow::CreateControls()
{
    // "[*]" is where Qt shows the "*" of unsaved edits (setWindowModified).
    setWindowTitle(QStringLiteral("Редактирование тегов карты ВЕЛТОРН[*]"));
    // Where Tahoma is missing, a face of similar width keeps the designed texts inside their
    // controls (the usual fallback is much wider).
    QFont::insertSubstitutions(QStringLiteral("Tahoma"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                                QStringLiteral("Nimbus Sans"), QStringLiteral("Arial")});
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(13);
    setFont(tahoma);
    resize(DesignedClient);

    LoadButton = new QPushButton(QStringLiteral("Прочитать"), this);
    SaveButton = new QPushButton(QStringLiteral("Сохранить"), this);
    MapPathBox = new TFilenameEdit(this);
    MapPathLabel = new QLabel(QStringLiteral("Файл карты"), this);
    DeviceTreeView = new TDeviceTreeView(this);
    ChangeLogLabel = new QLabel(QStringLiteral("Протокол выполненных изменений"), this);
    ChangeLog = new QPlainTextEdit(this);
    RenameHintLabel =
        new QLabel(QStringLiteral("Выбрать элемент, нажать правой кнопкой мыши или F2"), this);
    MoveHintLabel = new QLabel(
        QStringLiteral("Вы можете перемещать Пульт/ДВИЛ/IP-концентраторы между OPC-серверами"),
        this);
    DeviceTreeLabel = new QLabel(QStringLiteral("Устройства на карте..."), this);
    FilterBox = new QLineEdit(this);
    UndoButton = new QToolButton(this);
    RedoButton = new QToolButton(this);
    StatusLine = new QLabel(this);
    ChangesButton = new QPushButton(QStringLiteral("Изменения"), this);

    const std::pair<QWidget *, const char *> names[] = {
        {LoadButton, "LoadButton"},         {SaveButton, "SaveButton"},
        {MapPathBox, "MapPathBox"},         {MapPathLabel, "MapPathLabel"},
        {DeviceTreeView, "DeviceTreeView"}, {ChangeLogLabel, "ChangeLogLabel"},
        {ChangeLog, "ChangeLog"},           {RenameHintLabel, "RenameHintLabel"},
        {MoveHintLabel, "MoveHintLabel"},   {DeviceTreeLabel, "DeviceTreeLabel"},
        {FilterBox, "FilterBox"},           {StatusLine, "StatusLine"},
        {UndoButton, "UndoButton"},         {RedoButton, "RedoButton"},
        {ChangesButton, "ChangesButton"},
    };
    for (const auto &[control, name] : names)
        control->setObjectName(QString::fromLatin1(name));

    FAnchors.Add(MapPathLabel, QRect(10, 8, 70, 16), LeftTop, true);
    FAnchors.Add(MapPathBox, QRect(86, 8, 726, 24), LeftTopRight);
    FAnchors.Add(LoadButton, QRect(737, 35, 75, 25), TopRight);
    FAnchors.Add(SaveButton, QRect(656, 35, 75, 25), TopRight);
    FAnchors.Add(DeviceTreeLabel, QRect(8, 44, 133, 16), LeftTop, true);
    FAnchors.Add(DeviceTreeView, QRect(8, 66, 802, 338), AllSides);
    FAnchors.Add(RenameHintLabel, QRect(24, 410, 332, 16), LeftBottom, true);
    FAnchors.Add(MoveHintLabel, QRect(24, 432, 459, 16), LeftBottom, true);
    FAnchors.Add(ChangeLogLabel, QRect(8, 454, 206, 16), LeftBottom, true);
    FAnchors.Add(ChangeLog, QRect(8, 478, 803, 89), LeftRightBottom);
    FAnchors.Add(FilterBox, QRect(160, 38, 300, 24), LeftTop);
    FAnchors.Add(UndoButton, QRect(468, 37, 80, 24), LeftTop);
    FAnchors.Add(RedoButton, QRect(552, 37, 80, 24), LeftTop);
    FAnchors.Add(StatusLine, QRect(8, 572, 803, 18), LeftRightBottom);
    FAnchors.Add(ChangesButton, QRect(711, 448, 100, 25), RightBottom);

    MapPathBox->setText(QStringLiteral("..\\settings\\map.conf"));
    MapPathBox->SetFilter(QStringLiteral("Карта ВЕЛТОРН (map.conf)"));
    LoadButton->setAutoDefault(false);
    connect(LoadButton, &QPushButton::clicked, this, &TMainWindow::Load);
    MapPathBox->SetChoiceHandler([this](const QString &path) { MapChosen(path); });

    SaveButton->setAutoDefault(false);
    SaveButton->setToolTip(QKeySequence(QKeySequence::Save).toString(QKeySequence::NativeText));
    connect(SaveButton, &QPushButton::clicked, this, &TMainWindow::SaveNow);
    auto *saveShortcut = new QShortcut(QKeySequence::Save, this);
    connect(saveShortcut, &QShortcut::activated, this, &TMainWindow::SaveNow);

    const QKeySequence changesKey(Qt::CTRL | Qt::Key_D);
    ChangesButton->setAutoDefault(false);
    ChangesButton->setEnabled(false);
    ChangesButton->setToolTip(changesKey.toString(QKeySequence::NativeText));
    connect(ChangesButton, &QPushButton::clicked, this, &TMainWindow::ShowChanges);
    connect(new QShortcut(changesKey, this), &QShortcut::activated, this,
            &TMainWindow::ShowChanges);

    DeviceTreeView->SetDeviceModel(&FTreeModel);
    connect(DeviceTreeView, &TDeviceTreeView::RenameRequested, this, &TMainWindow::RenameSelected);
    connect(DeviceTreeView, &TDeviceTreeView::DeviceDropped, this, &TMainWindow::MoveSelectedOnto);

    FilterBox->setPlaceholderText(QStringLiteral("Поиск"));
    FilterBox->setClearButtonEnabled(true);
    connect(FilterBox, &QLineEdit::textChanged, DeviceTreeView, &TDeviceTreeView::SetFilterText);
    auto *findShortcut = new QShortcut(QKeySequence::Find, this);
    connect(findShortcut, &QShortcut::activated, this, [this] {
        FilterBox->setFocus(Qt::ShortcutFocusReason);
        FilterBox->selectAll();
    });
    auto *clearFilter = new QShortcut(QKeySequence(Qt::Key_Escape), FilterBox);
    clearFilter->setContext(Qt::WidgetShortcut);
    connect(clearFilter, &QShortcut::activated, FilterBox, &QLineEdit::clear);

    // Undo and redo: the keys anywhere in the window, the buttons for the mouse.
    QAction *undo = FUndoStack.createUndoAction(this);
    undo->setShortcuts(QKeySequence::Undo);
    QAction *redo = FUndoStack.createRedoAction(this);
    redo->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    addActions({undo, redo});
    UndoButton->setText(QStringLiteral("Отменить"));
    RedoButton->setText(QStringLiteral("Повторить"));
    UndoButton->setEnabled(false);
    RedoButton->setEnabled(false);
    connect(&FUndoStack, &QUndoStack::canUndoChanged, UndoButton, &QWidget::setEnabled);
    connect(&FUndoStack, &QUndoStack::canRedoChanged, RedoButton, &QWidget::setEnabled);
    connect(&FUndoStack, &QUndoStack::undoTextChanged, UndoButton, &QWidget::setToolTip);
    connect(&FUndoStack, &QUndoStack::redoTextChanged, RedoButton, &QWidget::setToolTip);
    connect(&FUndoStack, &QUndoStack::indexChanged, this,
            [this](int index) { FKeptSince = std::min(FKeptSince, index); });
    connect(UndoButton, &QToolButton::clicked, undo, &QAction::trigger);
    connect(RedoButton, &QToolButton::clicked, redo, &QAction::trigger);

    ChangeLog->setReadOnly(true);
    ChangeLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ChangeLog->setPlainText(QStringLiteral("mmo1"));

    setTabOrder(MapPathBox, LoadButton);
    setTabOrder(LoadButton, SaveButton);
    setTabOrder(SaveButton, FilterBox);
    setTabOrder(FilterBox, DeviceTreeView);
    setTabOrder(DeviceTreeView, ChangeLog);

    if (const QScreen *screen = this->screen()) {
        QRect frame(QPoint(), DesignedClient);
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TMainWindow::SetDialogs(IDialogs *dialogs)
{
    FDialogs = dialogs ? dialogs : &FQtDialogs;
}

bool TMainWindow::Guard(const std::function<void()> &handler)
{
    const bool completed = RunGuarded(handler, [this](const QString &text) {
        TMessageBox box;
        box.Text = text;
        box.Icon = TMsgIcon::Error;
        ShowMessage(box);
    });
    ShowEditingState();
    return completed;
}

void TMainWindow::Keep(std::unique_ptr<TEdit> edit)
{
    if (!edit)
        return;
    FUndoStack.push(new TEditCommand(
        std::move(edit), [this](TEdit &e) { Guard([&] { RunUndo(FState, *this, e); }); },
        [this](TEdit &e) { Guard([&] { RunRedo(FState, *this, e); }); }));
}

void TMainWindow::ShowEditingState()
{
    setWindowModified(HasUnsavedEdits(FState));
    SaveButton->setEnabled(HasUnsavedEdits(FState));
    ChangesButton->setEnabled(HasUnsavedEdits(FState));
    const QStringList unregistered = UnregisteredServerHosts(FState);
    FTreeModel.SetUnregisteredHosts(QSet<QString>(unregistered.begin(), unregistered.end()));
}

void TMainWindow::AppendLinkDateToTitle()
{
    // The caption keeps its designed text when the link date cannot be read.
    Guard([this] {
        const QString date = QString::fromStdString(GetLinkDate());
        QString title = windowTitle();
        title.insert(title.indexOf(QStringLiteral("[*]")), u' ' + date);
        setWindowTitle(title);
    });
}

void TMainWindow::WarnAndStartLoading()
{
    Guard([this] {
        if (FVeltornRunning && FVeltornRunning()) {
            TMessageBox box;
            box.Text = QStringLiteral("Если вы планируете вносить изменения, следует \r\n"
                                      "предварительно закрыть программу ВЕЛТОРН");
            box.Icon = TMsgIcon::Warning;
            ShowMessage(box);
        }
    });
    // Posted, not sent: the first load starts once the window is on screen.
    QCoreApplication::postEvent(this, new QEvent(AutoLoadEvent));
}

bool TMainWindow::event(QEvent *event)
{
    if (event->type() == AutoLoadEvent) {
        // The window reaches the screen before the load holds the event loop: its first expose
        // and paint would otherwise wait until the whole map is read.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        LoadButton->click();
        return true;
    }
    return QWidget::event(event);
}

void TMainWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The program shows its window once: the warning and the automatic load happen once a run.
    if (!FShown) {
        FShown = true;
        WarnAndStartLoading();
    }
}

void TMainWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    FAnchors.Apply(size());
}

void TMainWindow::Load()
{
    // The tree announces its whole build as one reset, so the view repaints once when the build
    // ends, and shows the new tree while the load's questions are open.
    Guard([this] { Keep(RunLoad(FState, *this)); });
}

void TMainWindow::SaveNow()
{
    Guard([this] {
        RunSaveNow(FState, *this);
        // The files now hold every edit done so far: taking one back leaves them unsaved.
        if (!FState.MapChanged && !FState.ConfigChanged) {
            for (int i = 0; i < FUndoStack.index(); ++i)
                static_cast<const TEditCommand *>(FUndoStack.command(i))->Edit().MarkSaved();
            FSavedIndex = FKeptSince = FUndoStack.index();
        }
    });
}

std::vector<const TEdit *> TMainWindow::UnsavedEdits() const
{
    std::vector<const TEdit *> edits;
    for (int i = FKeptSince; i < FUndoStack.index(); ++i)
        edits.push_back(&static_cast<const TEditCommand *>(FUndoStack.command(i))->Edit());
    return edits;
}

void TMainWindow::ShowChanges()
{
    if (!HasUnsavedEdits(FState))
        return;
    Guard([this] {
        TChangesDialog dialog(FState, UnsavedEdits(), TakenBackSinceSave(), this);
        dialog.exec();
    });
}

void TMainWindow::MapChosen(const QString &path)
{
    Guard([&] {
        const bool edited = HasUnsavedEdits(FState);
        if (!MayDiscardEdits(FState, *this))
            return;
        MapPathBox->setText(path);
        // Without edits the choice only fills the box; dropping edits loads the chosen map.
        if (edited)
            Keep(RunLoad(FState, *this, TUnsavedEdits::Discarded));
    });
}

void TMainWindow::RenameSelected()
{
    Guard([this] { Keep(RunRename(FState, *this, DeviceTreeView->Selected())); });
}

void TMainWindow::MoveSelectedOnto(TDeviceNode *server)
{
    Guard([&] { Keep(RunMove(FState, *this, DeviceTreeView->Selected(), server)); });
}

bool TMainWindow::ConfirmClose()
{
    bool mayClose = false;
    return Guard([&] { mayClose = RunClose(FState, *this); }) && mayClose;
}

void TMainWindow::closeEvent(QCloseEvent *event)
{
    if (ConfirmClose())
        event->accept();
    else
        event->ignore();
}

QString TMainWindow::MapPath()
{
    return FileNameFromPathBox(MapPathBox->text());
}

void TMainWindow::ClearLog()
{
    // A load starts the editing afresh: the edits before it cannot be taken back.
    FUndoStack.clear();
    FSavedIndex = FKeptSince = 0;
    ChangeLog->clear();
    StatusLine->clear();
}

void TMainWindow::AppendLog(const QString &line)
{
    ChangeLog->appendPlainText(line);
}

TMsgResult TMainWindow::ShowMessage(const TMessageBox &box)
{
    // The program is not busy while it waits for the user.
    const auto normalCursor = TCursorHelper::Change(crDefault);
    // Before a save the user may look at what it writes.
    if (box.Question == TQuestion::SaveChanges)
        return FDialogs->ShowMessageOfferingChanges(box, [this] { ShowChanges(); });
    return FDialogs->ShowMessage(box);
}

std::optional<QString> TMainWindow::InputQuery(const QString &caption, const QString &prompt,
                                               const QString &initialValue)
{
    const auto normalCursor = TCursorHelper::Change(crDefault);
    return FDialogs->InputQuery(caption, prompt, initialValue);
}

void TMainWindow::ShowStatus(const QString &text, bool warning)
{
    StatusLine->setText(text);
    StatusLine->setStyleSheet(warning ? QStringLiteral("color: #b00020; font-weight: bold;")
                                      : QString());
}

std::shared_ptr<void> TMainWindow::ShowBusyCursor()
{
    return TCursorHelper::ChangeToHourglass();
}

void TMainWindow::ExpandNode(TDeviceNode *node)
{
    DeviceTreeView->expand(DeviceTreeView->IndexOf(node));
    // Painted now: a load expands the first node as its last step on the tree, and what follows
    // (a question whose box is built before its event loop paints) would otherwise hold back the
    // first sight of the tree.
    DeviceTreeView->viewport()->repaint();
}
