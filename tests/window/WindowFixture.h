#pragma once

#include "ScriptedDialogs.h"
#include "main/DeviceTreeModel.h"
#include "main/DeviceTreeView.h"
#include "main/FilenameEdit.h"
#include "main/main.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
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
        Form = std::make_unique<TForm1>();
        Form->SetDialogs(&Dialogs);
        Form->SetVeltornCheck([this] { return VeltornRunning; });
        Form->edtf1->setText(MapFile());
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
        Write(MapFile(), map);
        Write(Dir.path() + QStringLiteral("/settings/opcclient.conf"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<opcclient><opc_da_server_list>"
              "<server host=\"S1\" clsid=\"" +
                  Id.toUtf8() +
                  "\"/>"
                  "<server host=\"S2\" clsid=\"" +
                  Id.toUtf8() +
                  "\"/>"
                  "</opc_da_server_list></opcclient>\n");
    }

    // Loads the plant through the load button; every node shown.
    void LoadPlant()
    {
        WritePlant();
        Form->btnLoadConfig->click();
        ASSERT_NE(Node({QStringLiteral("[S2{...}]"), QStringLiteral("D3")}), nullptr)
            << Dialogs.Texts().join(u'\n').toStdString();
        Form->tv1->expandAll();
        Dialogs.Boxes.clear();
    }

    static void Write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // The node reached from the protocol node through the given texts.
    TDeviceNode *Node(const QStringList &path) const
    {
        TDeviceNode *node = Form->Tree.FirstNode();
        for (const QString &text : path) {
            if (!node)
                return nullptr;
            TDeviceNode *found = nullptr;
            for (int row = 0; row < node->ChildCount() && !found; ++row) {
                if (node->Child(row)->Text() == text)
                    found = node->Child(row);
            }
            node = found;
        }
        return node;
    }

    QModelIndex IndexOf(TDeviceNode *node) const { return Form->TreeModel()->IndexFromNode(node); }
    QPoint PointOf(TDeviceNode *node) const
    {
        return Form->tv1->visualRect(IndexOf(node)).center();
    }
    void Select(TDeviceNode *node) { Form->tv1->setCurrentIndex(IndexOf(node)); }

    QTemporaryDir Dir;
    TScriptedDialogs Dialogs;
    bool VeltornRunning = false;
    std::unique_ptr<TForm1> Form;
};
