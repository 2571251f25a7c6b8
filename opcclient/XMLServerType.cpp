/*
 * Maps each property of a server entry to the tree: four are attributes, while authInfo is the
 * text of a child element. Nothing is cached here, so each getter looks its value up again.
 */
#include "XMLServerType.h"

QString TXMLServerType::GetHost()
{
    return ReadText("host");
}

QString TXMLServerType::GetCatid()
{
    return ReadText("catid");
}

QString TXMLServerType::GetClsid()
{
    return ReadText("clsid");
}

int TXMLServerType::GetEnabled()
{
    return ReadInteger("enabled");
}

// Reading adds an empty authInfo element with an empty text node when there is none.
QString TXMLServerType::GetAuthInfo()
{
    return Tree().Content(SingleTextNode("authInfo"));
}

void TXMLServerType::SetHost(const QString &Value)
{
    WriteText("host", Value);
}

void TXMLServerType::SetCatid(const QString &Value)
{
    WriteText("catid", Value);
}

void TXMLServerType::SetClsid(const QString &Value)
{
    WriteText("clsid", Value);
}

void TXMLServerType::SetEnabled(int Value)
{
    WriteInteger("enabled", Value);
}

void TXMLServerType::SetAuthInfo(const QString &Value)
{
    // SetContent bypasses WriteText, so the check is made here, before SingleTextNode can add
    // anything.
    CheckXmlChars(Value, QStringLiteral("element \"authInfo\""));
    // A text node's content is kept as given; escaping happens when the file is written.
    Tree().SetContent(SingleTextNode("authInfo"), Value);
}
