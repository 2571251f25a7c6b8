/*
 * Builds the main window and routes its events into the load, rename, move and close workflows.
 * The form is at once the editing state and the window operations those workflows call back, so it
 * passes itself for both. Handlers run their workflow inside Guard, which shows an error's text in
 * a box. The first show checks for the running program and then posts an event that presses the
 * load button. The tree model watches the inherited Tree and has to be deleted before it.
 */
#include "main/main.h"

#include "app/CursorHelper.h"
#include "app/ErrorGuard.h"
#include "app/LinkDate.h"
#include "app/ProcessCheck.h"
#include "main/DeviceTreeModel.h"
#include "main/DeviceTreeView.h"
#include "main/FilenameEdit.h"
#include "main/PathRules.h"
#include "main/Workflows.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

namespace {

// The client size at which the control rectangles below were laid out; the anchors take it as
// their reference.
constexpr QSize DesignedClient(818, 578);

const TAnchors LeftTop = TAnchor::Left | TAnchor::Top;
const TAnchors LeftTopRight = TAnchor::Left | TAnchor::Top | TAnchor::Right;
const TAnchors TopRight = TAnchor::Top | TAnchor::Right;
const TAnchors AllSides = TAnchor::Left | TAnchor::Top | TAnchor::Right | TAnchor::Bottom;
const TAnchors LeftBottom = TAnchor::Left | TAnchor::Bottom;
const TAnchors LeftRightBottom = TAnchor::Left | TAnchor::Right | TAnchor::Bottom;

} // namespace

TForm1::TForm1(QWidget *parent)
    : QWidget(parent), FAnchors(DesignedClient), FQtDialogs(this), FDialogs(&FQtDialogs),
      FVeltornRunning([] { return IsProcessRunning("veltorn.exe"); })
{
    // FormCreate appends the date to the title that CreateControls sets, so it has to come second.
    CreateControls();
    FormCreate();
}

TForm1::~TForm1()
{
    FormDestroy();
}

void TForm1::FormDestroy()
{
    // The model listens to Tree, which goes before the QWidget part deletes the children.
    tv1->setModel(nullptr);
    // The model's destructor unregisters itself from Tree. Left to QWidget's deletion of children,
    // it would run after the TEditingState base, and Tree with it, had been destroyed. Deleting it
    // here also takes it off the window's list of children, so it is not deleted twice.
    delete FTreeModel;
    FTreeModel = nullptr;
}

void TForm1::CreateControls()
{
    setWindowTitle(QStringLiteral("Редактирование тегов карты ВЕЛТОРН"));
    // Where Tahoma is missing, a face of similar width keeps the designed texts inside their
    // controls (the usual fallback is much wider).
    QFont::insertSubstitutions(QStringLiteral("Tahoma"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                                QStringLiteral("Nimbus Sans"), QStringLiteral("Arial")});
    QFont tahoma(QStringLiteral("Tahoma"));
    // Sized in pixels, like the rectangles below, so the text keeps its proportion to them
    // whatever the screen's DPI.
    tahoma.setPixelSize(13);
    setFont(tahoma);
    resize(DesignedClient);

    btnLoadConfig = new QPushButton(QStringLiteral("Прочитать"), this);
    edtf1 = new TFilenameEdit(this);
    lbl1 = new QLabel(QStringLiteral("Файл карты"), this);
    tv1 = new TDeviceTreeView(this);
    lbl2 = new QLabel(QStringLiteral("Протокол выполненных изменений"), this);
    mmo1 = new QPlainTextEdit(this);
    lbl3 = new QLabel(QStringLiteral("Выбрать элемент, нажать правой кнопкой мыши или F2"), this);
    lbl4 = new QLabel(
        QStringLiteral("Вы можете перемещать Пульт/ДВИЛ/IP-концентраторы между OPC-серверами"),
        this);
    lbl5 = new QLabel(QStringLiteral("Устройства на карте..."), this);

    const std::pair<QWidget *, const char *> names[] = {
        {btnLoadConfig, "btnLoadConfig"},
        {edtf1, "edtf1"},
        {lbl1, "lbl1"},
        {tv1, "tv1"},
        {lbl2, "lbl2"},
        {mmo1, "mmo1"},
        {lbl3, "lbl3"},
        {lbl4, "lbl4"},
        {lbl5, "lbl5"},
    };
    // The object names equal the field names, so findChild can look a control up by its field
    // name.
    for (const auto &[control, name] : names)
        control->setObjectName(QString::fromLatin1(name));

    FAnchors.Add(lbl1, QRect(10, 8, 70, 16), LeftTop, true);
    FAnchors.Add(edtf1, QRect(86, 8, 726, 24), LeftTopRight);
    FAnchors.Add(btnLoadConfig, QRect(737, 35, 75, 25), TopRight);
    FAnchors.Add(lbl5, QRect(8, 44, 133, 16), LeftTop, true);
    // At the designed size this leaves 818 - 8 - 802 = 8 pixels on the right and 578 - 66 - 338 =
    // 174 below, where the hints and the log go.
    FAnchors.Add(tv1, QRect(8, 66, 802, 338), AllSides);
    FAnchors.Add(lbl3, QRect(24, 410, 332, 16), LeftBottom, true);
    FAnchors.Add(lbl4, QRect(24, 432, 459, 16), LeftBottom, true);
    FAnchors.Add(lbl2, QRect(8, 454, 206, 16), LeftBottom, true);
    FAnchors.Add(mmo1, QRect(8, 478, 803, 89), LeftRightBottom);

    edtf1->setText(QStringLiteral("..\\settings\\map.conf"));
    edtf1->SetFilter(QStringLiteral("Карта ВЕЛТОРН (map.conf)"));
    btnLoadConfig->setAutoDefault(false);
    connect(btnLoadConfig, &QPushButton::clicked, this, &TForm1::btnLoadConfigClick);

    FTreeModel = new DeviceTreeModel(Tree, this);
    tv1->SetDeviceModel(FTreeModel);
    // The hooks hand the view's input to the handlers below; the view itself knows nothing of the
    // workflows.
    tv1->OnMouseDown = [this](Qt::MouseButton button) { tv1MouseDown(button); };
    tv1->OnKeyDown = [this](int key) { tv1KeyDown(key); };
    tv1->OnDragOver = [this](TDeviceNode *target) { return tv1DragOver(target); };
    tv1->OnDrop = [this](TDeviceNode *target) { tv1DragDrop(target); };

    mmo1->setReadOnly(true);
    mmo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Visible only until the first load gets to clearing the log.
    mmo1->setPlainText(QStringLiteral("mmo1"));

    // Each call continues the chain where the previous one ended, so the order of the three
    // matters.
    setTabOrder(edtf1, btnLoadConfig);
    setTabOrder(btnLoadConfig, tv1);
    setTabOrder(tv1, mmo1);

    // Centres the designed client area, without the window's frame, in the part of the screen that
    // task bars leave free. With 1920 by 1040 free from the origin, the centre is (959, 519) and
    // the window goes to (551, 231).
    if (const QScreen *screen = this->screen()) {
        QRect frame(QPoint(), DesignedClient);
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TForm1::SetDialogs(IDialogs *dialogs)
{
    // FDialogs is never null, so the calls through it need no check.
    FDialogs = dialogs ? dialogs : &FQtDialogs;
}

// Runs the handler and reports an error through the current dialogs, so a replacement set by
// SetDialogs receives these boxes too. The result matters to FormClose, which uses it to decide
// whether the window may close.
bool TForm1::Guard(const std::function<void()> &handler)
{
    return RunGuarded(handler, [this](const QString &text) {
        TMessageBox box;
        box.Text = text;
        box.Icon = TMsgIcon::Error;
        FDialogs->ShowMessage(box);
    });
}

void TForm1::FormCreate()
{
    // The caption keeps its designed text when the link date cannot be read.
    Guard([this] {
        const QString date = QString::fromStdString(GetLinkDate());
        setWindowTitle(windowTitle() + u' ' + date);
    });
}

void TForm1::FormShow()
{
    Guard([this] {
        // An empty check, which SetVeltornCheck accepts, skips the warning; calling an empty
        // std::function would throw.
        if (FVeltornRunning && FVeltornRunning()) {
            TMessageBox box;
            box.Text = QStringLiteral("Если вы планируете вносить изменения, следует \r\n"
                                      "предварительно закрыть программу ВЕЛТОРН");
            box.Icon = TMsgIcon::Warning;
            ShowMessage(box);
        }
    });
    // Posted, not sent: the first load starts once the window is on screen.
    QCoreApplication::postEvent(this, new QEvent(WM_AUTOLOAD));
}

bool TForm1::event(QEvent *event)
{
    if (event->type() == WM_AUTOLOAD) {
        // Clicking the button sends the automatic load down the same path as the user's own.
        btnLoadConfig->click();
        return true;
    }
    return QWidget::event(event);
}

void TForm1::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The program shows its window once: the warning and the automatic load happen once a run.
    if (!FShown) {
        // Set before FormShow, because the warning box runs its own event loop and another show
        // event could arrive while it is open.
        FShown = true;
        FormShow();
    }
}

void TForm1::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    FAnchors.Apply(size());
}

void TForm1::btnLoadConfigClick()
{
    // The tree announces its whole build as one reset, so the view repaints once when the build
    // ends, and shows the new tree while the load's questions are open.
    Guard([this] { RunLoad(*this, *this); });
}

// Acts on the selected node, not on the one under the pointer, since a right click leaves the
// selection alone. The node is null when nothing is selected.
void TForm1::tv1MouseDown(Qt::MouseButton button)
{
    if (button != Qt::RightButton)
        return;
    Guard([this] { RunRename(*this, *this, tv1->Selected()); });
}

void TForm1::tv1KeyDown(int key)
{
    if (key == Qt::Key_F2)
        tv1MouseDown(Qt::RightButton);
}

bool TForm1::tv1DragOver(TDeviceNode *target)
{
    // Starts as false, so a check that fails with an exception refuses the drop.
    bool accepted = false;
    Guard([&] { accepted = AcceptsDeviceDrop(tv1->Selected(), target); });
    return accepted;
}

void TForm1::tv1DragDrop(TDeviceNode *target)
{
    // The dragged node is taken from the selection at the moment of the drop; the drag's payload
    // does not carry it.
    Guard([&] { RunMove(*this, *this, tv1->Selected(), target); });
}

bool TForm1::FormClose()
{
    return Guard([this] { RunClose(*this, *this); });
}

void TForm1::closeEvent(QCloseEvent *event)
{
    if (FormClose())
        event->accept();
    else
        event->ignore();
}

QString TForm1::MapPath()
{
    // Read afresh at each call, so after the user types it may differ from the map that is loaded;
    // FLoadedMapPath holds that one.
    return FileNameFromPathBox(edtf1->text());
}

void TForm1::ClearLog()
{
    mmo1->clear();
}

void TForm1::AppendLog(const QString &line)
{
    mmo1->appendPlainText(line);
}

TMsgResult TForm1::ShowMessage(const TMessageBox &box)
{
    return FDialogs->ShowMessage(box);
}

std::optional<QString> TForm1::InputQuery(const QString &caption, const QString &prompt,
                                          const QString &initialValue)
{
    return FDialogs->InputQuery(caption, prompt, initialValue);
}

std::shared_ptr<void> TForm1::ChangeToHourglass()
{
    // The caller has to hold the returned pointer for as long as the cursor should stay; RunLoad
    // keeps it in a local until it returns.
    return TCursorHelper::ChangeToHourglass();
}

void TForm1::ExpandNode(TDeviceNode *node)
{
    // The index comes from the node's present row, so the node must already be in Tree.
    tv1->expand(FTreeModel->IndexFromNode(node));
}
