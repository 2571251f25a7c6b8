#pragma once

#include "FileBytes.h"
#include "NodeLookup.h"
#include "ScriptedDialogs.h"
#include "window/DeviceTreeModel.h"
#include "window/DeviceTreeView.h"
#include "window/FilenameEdit.h"
#include "window/MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

// A main window whose questions are answered from a script, beside a small plant on disk:
// settings/map.conf (S1 with D1 and D2, S2 with D3) and settings/opcclient.conf naming both.
class WindowTest : public ::testing::Test {
protected:
    static inline const QString Id = QStringLiteral("{6C1F4A97-3E05-4D9B-B2C3-91A7F0D5E26B}");

    WindowTest()
    {
        QDir(Dir.path()).mkpath(QStringLiteral("settings"));
        Form = std::make_unique<TMainWindow>();
        Form->SetDialogs(&Dialogs);
        Form->SetVeltornCheck([this] { return VeltornRunning; });
        Form->MapPathBox->setText(MapFile());
    }

    QString MapFile() const { return Dir.path() + QStringLiteral("/settings/map.conf"); }

    void WritePlant()
    {
        const QString lines[] = {
            QStringLiteral("<Item><Tag>DA.[S1") + Id +
                QStringLiteral("].D1.Line1.State</Tag></Item>"),
            QStringLiteral("<Item><Tag>DA.[S1") + Id + QStringLiteral("].D2.State</Tag></Item>"),
            QStringLiteral("<Item><Tag>DA.[S2") + Id + QStringLiteral("].D3.State</Tag></Item>"),
        };
        QByteArray map = "\xEF\xBB\xBF";
        for (const QString &line : lines)
            map += line.toUtf8() + "\r\n";
        WriteBytes(MapFile(), map);
        WriteBytes(Dir.path() + QStringLiteral("/settings/opcclient.conf"),
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<opcclient><opc_da_server_list>"
                   "<server host=\"S1\" clsid=\"" +
                       Id.toUtf8() +
                       "\"/>"
                       "<server host=\"S2\" clsid=\"" +
                       Id.toUtf8() +
                       "\"/>"
                       "</opc_da_server_list></opcclient>\n");
    }

    // Shows the window and makes it the active one, as a user's window is when keys arrive.
    void ShowActive()
    {
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        QApplication::setActiveWindow(Form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        QCoreApplication::sendPostedEvents();
    }

    // Loads the plant through the load button; every node shown.
    void LoadPlant()
    {
        WritePlant();
        Form->LoadButton->click();
        ASSERT_NE(Node({QStringLiteral("[S2{...}]"), QStringLiteral("D3")}), nullptr)
            << Dialogs.Texts().join(u'\n').toStdString();
        Form->DeviceTreeView->expandAll();
        Dialogs.Boxes.clear();
    }

    // The window shown and active, as a user has it, with the plant loaded.
    void ShowActiveWithPlant()
    {
        ShowActive();
        if (HasFatalFailure())
            return;
        LoadPlant();
    }

    // The node reached from the protocol node through the given texts.
    TDeviceNode *Node(const QStringList &path) const { return NodeAt(Form->State().Tree, path); }

    QModelIndex IndexOf(TDeviceNode *node) const { return Form->DeviceTreeView->IndexOf(node); }
    QPoint PointOf(TDeviceNode *node) const
    {
        return Form->DeviceTreeView->visualRect(IndexOf(node)).center();
    }
    void Select(TDeviceNode *node) { Form->DeviceTreeView->setCurrentIndex(IndexOf(node)); }

    // Moves device `device` of S1 onto S2 through the window, as a drop does; the boxes it
    // showed are forgotten.
    void MoveOntoS2(const QString &device)
    {
        Select(Node({QStringLiteral("[S1{...}]"), device}));
        Form->MoveSelectedOnto(Node({QStringLiteral("[S2{...}]")}));
        ASSERT_TRUE(Form->State().MapChanged);
        Dialogs.Boxes.clear();
    }

    QTemporaryDir Dir;
    TScriptedDialogs Dialogs;
    bool VeltornRunning = false;
    std::unique_ptr<TMainWindow> Form;
};
