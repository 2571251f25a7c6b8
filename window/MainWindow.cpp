/*
 * Builds the main window and joins its controls, keys and drops to the workflows that load,
 * rename, move, save and close. A workflow runs inside Guard, which reports a failure in a box and
 * then brings the title mark, the buttons and the references up to date; meanwhile it calls back
 * into the window for the path, questions, log lines and status. The edit it returns goes through
 * Keep onto FUndoStack, and FKeptSince and FSavedIndex are positions in that stack. FState is the
 * data all of them share.
 */
#include "window/MainWindow.h"

#include "support/CursorHelper.h"
#include "support/ErrorGuard.h"
#include "support/LinkDate.h"
#include "support/ProcessCheck.h"
#include "window/ChangedNodeWatch.h"
#include "window/ChangesDialog.h"
#include "window/DeviceTreeModel.h"
#include "window/DeviceTreeView.h"
#include "window/EditCommand.h"
#include "window/FilenameEdit.h"
#include "window/FilterBoxKeys.h"
#include "window/KeyboardMove.h"
#include "window/NodeContextMenu.h"
#include "window/ReferencesPanel.h"
#include "window/WindowSettings.h"
#include "workflows/PathRules.h"
#include "workflows/ServerInventory.h"
#include "workflows/Workflows.h"

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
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
    // The order is fixed: the second call hands out the tree made by the first, and the third
    // inserts the date into the title the first has set.
    CreateControls();
    CreateKeyboardAndMenus();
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
    // The size is in pixels, like the control rectangles below, so the texts do not outgrow them
    // on a screen with more dots per inch.
    tahoma.setPixelSize(13);
    setFont(tahoma);
    resize(DesignedClient);
    setMinimumSize(MinimumClient);

    LoadButton = new QPushButton(QStringLiteral("Прочитать"), this);
    SaveButton = new QPushButton(QStringLiteral("Сохранить"), this);
    MapPathBox = new TFilenameEdit(this);
    MapPathLabel = new QLabel(QStringLiteral("Файл карты"), this);
    TreeSplitter = new QSplitter(Qt::Vertical, this);
    // The tree and the panel enter the splitter in the order they are created, which makes them
    // its items 0 and 1 in the stretch factors and sizes below.
    DeviceTreeView = new TDeviceTreeView(TreeSplitter);
    ReferencesPanel = new TReferencesPanel(TreeSplitter);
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
        {TreeSplitter, "TreeSplitter"},     {ReferencesPanel, "ReferencesPanel"},
        {ChangesButton, "ChangesButton"},
    };
    for (const auto &[control, name] : names)
        control->setObjectName(QString::fromLatin1(name));

    // The rectangles are places in the designed 818 by 598 client area; resizeEvent passes the
    // actual size to FAnchors.
    FAnchors.Add(MapPathLabel, QRect(10, 8, 70, 16), LeftTop, true);
    FAnchors.Add(MapPathBox, QRect(86, 8, 726, 24), LeftTopRight);
    FAnchors.Add(LoadButton, QRect(737, 35, 75, 25), TopRight);
    FAnchors.Add(SaveButton, QRect(656, 35, 75, 25), TopRight);
    FAnchors.Add(DeviceTreeLabel, QRect(8, 44, 133, 16), LeftTop, true);
    FAnchors.Add(TreeSplitter, QRect(8, 66, 802, 338), AllSides);
    TreeSplitter->setChildrenCollapsible(false);
    // The starting heights 236 and 102 add up to the splitter's designed 338. Height gained later
    // is shared by the stretch factors, about three parts to the tree and one to the references.
    TreeSplitter->setStretchFactor(0, 3);
    TreeSplitter->setStretchFactor(1, 1);
    TreeSplitter->setSizes({236, 102});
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
    MapPathBox->SetFilters({QStringLiteral("Карта ВЕЛТОРН (map.conf)"),
                            QStringLiteral("Файлы настроек (*.conf)"),
                            QStringLiteral("Все файлы (*)")});
    // Asked anew for each dialog, so the folder follows what the box and the loaded map say at
    // that moment.
    MapPathBox->SetStartFolder([this] { return CurrentMapFolder(); });
    LoadButton->setAutoDefault(false);
    connect(LoadButton, &QPushButton::clicked, this, &TMainWindow::Load);
    // With the handler set, a chosen path does not reach the box until MapChosen has settled what
    // happens to unsaved edits.
    MapPathBox->SetChoiceHandler([this](const QString &path) { MapChosen(path); });

    SaveButton->setAutoDefault(false);
    SaveButton->setToolTip(QKeySequence(QKeySequence::Save).toString(QKeySequence::NativeText));
    connect(SaveButton, &QPushButton::clicked, this, &TMainWindow::SaveNow);
    // The key calls SaveNow directly, so it also arrives while the button is disabled.
    auto *saveShortcut = new QShortcut(QKeySequence::Save, this);
    connect(saveShortcut, &QShortcut::activated, this, &TMainWindow::SaveNow);

    const QKeySequence changesKey(Qt::CTRL | Qt::Key_D);
    ChangesButton->setAutoDefault(false);
    ChangesButton->setEnabled(false);
    ChangesButton->setToolTip(changesKey.toString(QKeySequence::NativeText));
    connect(ChangesButton, &QPushButton::clicked, this, &TMainWindow::ShowChanges);
    // This key works while the button is disabled too, which is why ShowChanges checks for unsaved
    // edits itself.
    connect(new QShortcut(changesKey, this), &QShortcut::activated, this,
            &TMainWindow::ShowChanges);

    // A view has no selection model until it has a model, so this must come before the connection
    // to selectionModel() below.
    DeviceTreeView->SetDeviceModel(&FTreeModel);
    connect(DeviceTreeView, &TDeviceTreeView::RenameRequested, this, &TMainWindow::RenameSelected);
    connect(DeviceTreeView, &TDeviceTreeView::RenameKeyPressed, this,
            &TMainWindow::RenameSelectedByKey);
    connect(DeviceTreeView, &TDeviceTreeView::NodeMenuRequested, this, &TMainWindow::ShowNodeMenu);
    connect(DeviceTreeView, &TDeviceTreeView::DeviceDropped, this, &TMainWindow::MoveSelectedOnto);
    connect(DeviceTreeView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TMainWindow::ShowReferences);

    FilterBox->setPlaceholderText(QStringLiteral("Поиск"));
    FilterBox->setClearButtonEnabled(true);
    connect(FilterBox, &QLineEdit::textChanged, DeviceTreeView, &TDeviceTreeView::SetFilterText);
    auto *findShortcut = new QShortcut(QKeySequence::Find, this);
    connect(findShortcut, &QShortcut::activated, this, [this] {
        FilterBox->setFocus(Qt::ShortcutFocusReason);
        FilterBox->selectAll();
    });
    auto *clearFilter = new QShortcut(QKeySequence(Qt::Key_Escape), FilterBox);
    // Escape clears the search only while the box itself has the focus.
    clearFilter->setContext(Qt::WidgetShortcut);
    connect(clearFilter, &QShortcut::activated, FilterBox, &QLineEdit::clear);
    LeaveUndoKeysToTheWindow(FilterBox);

    // Undo and redo: the keys anywhere in the window, the buttons for the mouse.
    QAction *undo = FUndoStack.createUndoAction(this);
    undo->setShortcuts(QKeySequence::Undo);
    QAction *redo = FUndoStack.createRedoAction(this);
    redo->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    // The keys of an action work only once a widget owns it; adding both to the window makes them
    // work from its child controls.
    addActions({undo, redo});
    UndoButton->setText(QStringLiteral("Отменить"));
    RedoButton->setText(QStringLiteral("Повторить"));
    // The stack signals changes only, so the buttons need their starting state set here.
    UndoButton->setEnabled(false);
    RedoButton->setEnabled(false);
    connect(&FUndoStack, &QUndoStack::canUndoChanged, UndoButton, &QWidget::setEnabled);
    connect(&FUndoStack, &QUndoStack::canRedoChanged, RedoButton, &QWidget::setEnabled);
    connect(&FUndoStack, &QUndoStack::undoTextChanged, UndoButton, &QWidget::setToolTip);
    connect(&FUndoStack, &QUndoStack::redoTextChanged, RedoButton, &QWidget::setToolTip);
    // Undoing past the last save lowers the mark for good. After a save at 5, an undo to 3 and one
    // new edit, the index is 4 and the mark 3, so UnsavedEdits returns just command 3; a mark left
    // at 5 would hide it.
    connect(&FUndoStack, &QUndoStack::indexChanged, this,
            [this](int index) { FKeptSince = std::min(FKeptSince, index); });
    connect(UndoButton, &QToolButton::clicked, undo, &QAction::trigger);
    connect(RedoButton, &QToolButton::clicked, redo, &QAction::trigger);

    ChangeLog->setReadOnly(true);
    ChangeLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ChangeLog->setPlainText(QStringLiteral("mmo1"));

    // The designed order (path box, load button, tree, log) with the added controls where they
    // stand: the browse button after its box, saving after loading, then the search and the undo
    // buttons before the tree they act on, the tree's references after it, and the changes button
    // above the log.
    const std::vector<QWidget *> tabOrder = {MapPathBox->LineEdit(),
                                             MapPathBox->BrowseButton(),
                                             LoadButton,
                                             SaveButton,
                                             FilterBox,
                                             UndoButton,
                                             RedoButton,
                                             DeviceTreeView,
                                             ReferencesPanel->List(),
                                             ChangesButton,
                                             ChangeLog};
    // Each call puts the second widget right after the first, so the chain has to be built from
    // front to back.
    for (size_t i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);

    if (const QScreen *screen = this->screen()) {
        // The centring uses the client size, so the title bar and borders are not counted.
        QRect frame(QPoint(), DesignedClient);
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TMainWindow::CreateKeyboardAndMenus()
{
    const auto status = [this](const QString &text, bool warning) { ShowStatus(text, warning); };
    const auto move = [this](TDeviceNode *device, TDeviceNode *server) {
        MoveDeviceOnto(device, server);
    };
    // Keyboard, menu and drop all end in MoveDeviceOnto, so every way of moving a device gets the
    // same error guard and undo entry.
    FKeyboardMove = new TKeyboardMove(DeviceTreeView, &FTreeModel, move, status);
    FNodeMenu = new TNodeContextMenu(
        {[this] { RenameSelected(); }, move, [this](TDeviceNode *node) { CopyPath(node); }}, this);
}

void TMainWindow::SetSettings(TWindowSettings *settings)
{
    // The pointer is kept and used again after loads and on closing, so the settings must outlive
    // that use. With null, nothing is restored or remembered.
    FSettings = settings;
    if (!FSettings)
        return;
    FSettings->RestoreWindow(*this);
    MapPathBox->SetRecentPaths(FSettings->RecentMaps());
}

void TMainWindow::SetStartupMap(const std::optional<QString> &pathText)
{
    // To be called before the window is first shown, because that is when FAutoLoad is read.
    // Without a value the path already in the box stays and nothing loads by itself.
    FAutoLoad = pathText.has_value();
    if (pathText)
        MapPathBox->setText(*pathText);
}

QString TMainWindow::CurrentMapFolder()
{
    // The path in the box goes before the loaded map's. Only the folder has to exist, not the
    // file, and a relative path is resolved against the current directory. If neither folder
    // exists, the empty result leaves the dialog its own default.
    for (const QString &map : {MapPath(), FState.LoadedMapPath}) {
        if (map.isEmpty())
            continue;
        const QFileInfo info(map);
        if (info.absoluteDir().exists())
            return info.absolutePath();
    }
    return {};
}

void TMainWindow::RememberLoadedMap()
{
    const QFileInfo map(FState.LoadedMapPath);
    // This runs after a load however it ended, so the path may be empty or name no existing file;
    // neither enters the list.
    if (!FSettings || FState.LoadedMapPath.isEmpty() || !map.isFile())
        return;
    FSettings->RememberMap(QDir::toNativeSeparators(map.absoluteFilePath()));
    MapPathBox->SetRecentPaths(FSettings->RecentMaps());
}

void TMainWindow::SetDialogs(IDialogs *dialogs)
{
    // Null brings the Qt boxes back, so FDialogs can be used without a check.
    FDialogs = dialogs ? dialogs : &FQtDialogs;
}

bool TMainWindow::Guard(const std::function<void()> &handler)
{
    // The error goes through ShowMessage and so reaches whatever dialogs are set. The editing
    // state is refreshed after a failure too, since the handler may have changed part of the data
    // before it. Guards can nest: a question asked inside a save can open the changes dialog,
    // which runs under a guard of its own.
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
    // Without an edit the stack must stay untouched, because a push deletes every undone command
    // and with it the chance to redo.
    if (!edit)
        return;
    // The stack owns the command from here on, and the command owns the edit. The runners capture
    // the window, whose member the stack is.
    FUndoStack.push(new TEditCommand(
        std::move(edit), [this](TEdit &e) { UndoOrRedo([&] { RunUndo(FState, *this, e); }); },
        [this](TEdit &e) { UndoOrRedo([&] { RunRedo(FState, *this, e); }); }));
}

void TMainWindow::UndoOrRedo(const std::function<void()> &run)
{
    TDeviceNode *changed = nullptr;
    Guard([&] {
        // The watch has to exist before run starts in order to see its changes, and is asked
        // before it goes out of scope. If run fails, changed stays null and the selection is left
        // alone.
        const TChangedNodeWatch watch(&FTreeModel);
        run();
        changed = watch.ChangedNode();
    });
    if (changed)
        DeviceTreeView->ShowNode(changed);
}

void TMainWindow::ShowEditingState()
{
    // Everything here is worked out afresh from FState, so a caller need not say what it changed.
    setWindowModified(HasUnsavedEdits(FState));
    SaveButton->setEnabled(HasUnsavedEdits(FState));
    ChangesButton->setEnabled(HasUnsavedEdits(FState));
    const QStringList unregistered = UnregisteredServerHosts(FState);
    FTreeModel.SetUnregisteredHosts(QSet<QString>(unregistered.begin(), unregistered.end()));
    ShowReferences();
}

void TMainWindow::ShowReferences()
{
    // Needed after edits as well as on a new selection, because an edit can change the references
    // of a node that stays selected.
    ReferencesPanel->ShowNode(FState.Map, DeviceTreeView->Selected());
}

void TMainWindow::AppendLinkDateToTitle()
{
    // The caption keeps its designed text when the link date cannot be read.
    Guard([this] {
        const QString date = QString::fromStdString(GetLinkDate());
        QString title = windowTitle();
        // The date goes in front of the marker, so "Title[*]" becomes "Title date[*]" and the star
        // of unsaved edits still comes last.
        title.insert(title.indexOf(QStringLiteral("[*]")), u' ' + date);
        setWindowTitle(title);
    });
}

void TMainWindow::WarnAndStartLoading()
{
    if (!FAutoLoad) {
        // Nothing to read yet: the user names the map first.
        MapPathBox->setFocus(Qt::OtherFocusReason);
        MapPathBox->LineEdit()->selectAll();
    }
    // The guard ends before the load is posted, so a failing process check is reported and the
    // automatic load still follows.
    Guard([this] {
        // The check is a replaceable function and may be empty, in which case there is no warning.
        if (FVeltornRunning && FVeltornRunning()) {
            TMessageBox box;
            box.Text = QStringLiteral("Если вы планируете вносить изменения, следует \r\n"
                                      "предварительно закрыть программу ВЕЛТОРН");
            box.Icon = TMsgIcon::Warning;
            ShowMessage(box);
        }
    });
    // Posted, not sent: the first load starts once the window is on screen.
    if (FAutoLoad)
        QCoreApplication::postEvent(this, new QEvent(AutoLoadEvent));
}

bool TMainWindow::event(QEvent *event)
{
    if (event->type() == AutoLoadEvent) {
        // The window reaches the screen before the load holds the event loop: its first expose
        // and paint would otherwise wait until the whole map is read.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // The click runs Load to its end, questions included, so the tree is in its final state on
        // the next line.
        LoadButton->click();
        // The keyboard starts in the tree, on its first node, once there is one.
        if (FTreeModel.rowCount() > 0) {
            DeviceTreeView->setFocus(Qt::OtherFocusReason);
            // A selection made during the load is kept. The index comes from the view's own model
            // because the view shows a filter, and an index of FTreeModel would not belong to it.
            if (!DeviceTreeView->Selected())
                DeviceTreeView->setCurrentIndex(DeviceTreeView->model()->index(0, 0));
        }
        return true;
    }
    return QWidget::event(event);
}

void TMainWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The program shows its window once: the warning and the automatic load happen once a run.
    if (!FShown) {
        // Set before the call, because the warning box runs an event loop in which another show
        // event could start it all again.
        FShown = true;
        WarnAndStartLoading();
    }
}

void TMainWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Qt also sends a resize event before the first show, so the anchors are applied before the
    // window appears.
    FAnchors.Apply(size());
}

void TMainWindow::Load()
{
    // The tree announces its whole build as one reset, so the view repaints once when the build
    // ends, and shows the new tree while the load's questions are open.
    Guard([this] { Keep(RunLoad(FState, *this)); });
    RememberLoadedMap();
}

void TMainWindow::SaveNow()
{
    Guard([this] {
        // The files this save writes, named in the status line once it has.
        QStringList written;
        // The names are gathered before the save, since a finished save clears the flags that tell
        // which files were due.
        if (FState.MapChanged)
            written << QFileInfo(FState.LoadedMapPath).fileName();
        if (FState.ConfigChanged)
            written << QFileInfo(FState.LoadedConfigPath).fileName();
        // All three must hold: the save went through, there was something to write, and nothing is
        // left unsaved.
        if (RunSaveNow(FState, *this) && !written.isEmpty() && !HasUnsavedEdits(FState))
            ShowStatus(QStringLiteral("Сохранено: %1; копии в backup/").arg(written.join(u", ")),
                       false);
        // The files now hold every edit done so far: taking one back leaves them unsaved.
        if (!FState.MapChanged && !FState.ConfigChanged) {
            // Only commands below the index are in force: with five on the stack and two undone, 0
            // to 2 are marked and 3 and 4 are not. The cast holds because Keep is the one place
            // that pushes, and it pushes nothing but TEditCommand.
            for (int i = 0; i < FUndoStack.index(); ++i)
                static_cast<const TEditCommand *>(FUndoStack.command(i))->Edit().MarkSaved();
            // From here UnsavedEdits starts empty, and the next edit is the first it returns.
            FSavedIndex = FKeptSince = FUndoStack.index();
        }
    });
}

std::vector<const TEdit *> TMainWindow::UnsavedEdits() const
{
    // The pointers belong to the commands on the stack and are good only until it drops them, so
    // they are for immediate use.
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
        // The dialog works on edits owned by the stack; exec keeps the user from undoing or
        // loading underneath it.
        TChangesDialog dialog(FState, UnsavedEdits(), TakenBackSinceSave(), this);
        dialog.exec();
    });
}

void TMainWindow::MapChosen(const QString &path)
{
    Guard([&] {
        // Read before the question, because settling the edits can change the answer, and the
        // decision to load below depends on how things stood before.
        const bool edited = HasUnsavedEdits(FState);
        // A refusal leaves the box with its former path, so the box and the loaded map do not
        // drift apart.
        if (!MayDiscardEdits(FState, *this))
            return;
        MapPathBox->setText(path);
        // Without edits the choice only fills the box; dropping edits loads the chosen map.
        if (edited)
            Keep(RunLoad(FState, *this, TUnsavedEdits::Discarded));
    });
    RememberLoadedMap();
}

void TMainWindow::RenameSelected()
{
    Guard([this] {
        TDeviceNode *selected = DeviceTreeView->Selected();
        // The previewer lives in this call. FRenamePreviewer lends it to InputQuery while
        // RunRename asks for the name, and the scope guard takes the pointer back even when an
        // exception leaves the block; otherwise the next question would use a destroyed object.
        // Nodes of level 0 get no previewer.
        std::optional<TRenamePreviewer> previewer;
        if (selected && selected->Level() > 0)
            previewer.emplace(FState, *selected);
        FRenamePreviewer = previewer ? &*previewer : nullptr;
        const auto forget = qScopeGuard([this] { FRenamePreviewer = nullptr; });
        Keep(RunRename(FState, *this, selected));
    });
}

void TMainWindow::RenameSelectedByKey()
{
    TDeviceNode *selected = DeviceTreeView->Selected();
    // Only the keys give this explanation; the right button goes straight to RenameSelected. A
    // missing selection and the deeper levels fall through to the ordinary rename.
    if (selected && selected->Level() == 0) {
        TMessageBox box;
        box.Text = QStringLiteral("Узел протокола %1 не переименовывается: его имя начинает каждый "
                                  "тег карты.\r\nПереименовать можно OPC-сервер, устройство или "
                                  "подустройство.")
                       .arg(selected->Text());
        box.Icon = TMsgIcon::Information;
        Guard([&] { ShowMessage(box); });
        return;
    }
    RenameSelected();
}

void TMainWindow::MoveSelectedOnto(TDeviceNode *server)
{
    // The drop signal names just the target, and the dragged device is the selected one.
    MoveDeviceOnto(DeviceTreeView->Selected(), server);
}

void TMainWindow::MoveDeviceOnto(TDeviceNode *device, TDeviceNode *server)
{
    Guard([&] { Keep(RunMove(FState, *this, device, server)); });
}

void TMainWindow::ShowNodeMenu(const QPoint &viewportPoint)
{
    // The point is relative to the viewport and not to the whole view, so it must be mapped from
    // there to land under the pointer or the node.
    FNodeMenu->Popup(DeviceTreeView->Selected(),
                     DeviceTreeView->viewport()->mapToGlobal(viewportPoint));
}

void TMainWindow::CopyPath(TDeviceNode *node)
{
    const QString reference = MapReferenceOf(node);
    QGuiApplication::clipboard()->setText(reference);
    ShowStatus(QStringLiteral("Скопировано: ") + reference, false);
}

bool TMainWindow::ConfirmClose()
{
    bool mayClose = false;
    // Both parts are needed: a failure keeps the window open even if mayClose was already set.
    return Guard([&] { mayClose = RunClose(FState, *this); }) && mayClose;
}

void TMainWindow::closeEvent(QCloseEvent *event)
{
    // The window's state is stored only once closing is settled, so a refused close writes no
    // settings.
    if (ConfirmClose()) {
        if (FSettings)
            FSettings->SaveWindow(*this);
        event->accept();
    } else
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
    // Clearing deletes the commands, so the positions must return to zero. A mark left at 5 would
    // make UnsavedEdits skip the first five edits of the new map.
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
    // The remaining questions have no extra button, which also keeps the changes dialog out of
    // error boxes.
    return FDialogs->ShowMessage(box);
}

std::optional<QString> TMainWindow::InputQuery(const QString &caption, const QString &prompt,
                                               const QString &initialValue)
{
    // Held in a named variable so that its lifetime covers the whole question.
    const auto normalCursor = TCursorHelper::Change(crDefault);
    // Set only while RenameSelected runs; at other times the plain question is asked.
    if (FRenamePreviewer)
        return FDialogs->RenameQuery(caption, prompt, initialValue, *FRenamePreviewer);
    return FDialogs->InputQuery(caption, prompt, initialValue);
}

void TMainWindow::ShowStatus(const QString &text, bool warning)
{
    StatusLine->setText(text);
    // The style is replaced every time, so an ordinary text after a warning loses the red and the
    // bold.
    StatusLine->setStyleSheet(warning ? QStringLiteral("color: #b00020; font-weight: bold;")
                                      : QString());
}

std::shared_ptr<void> TMainWindow::ShowBusyCursor()
{
    // The caller holds the returned handle for as long as the work lasts; questions asked
    // meanwhile switch to the normal cursor themselves.
    return TCursorHelper::ChangeToHourglass();
}

void TMainWindow::ExpandNode(TDeviceNode *node)
{
    // A node hidden by the filter has an invalid index, for which expand does nothing.
    DeviceTreeView->expand(DeviceTreeView->IndexOf(node));
    // Painted now: a load expands the first node as its last step on the tree, and what follows
    // (a question whose box is built before its event loop paints) would otherwise hold back the
    // first sight of the tree.
    DeviceTreeView->viewport()->repaint();
}
