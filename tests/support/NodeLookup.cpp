#include "NodeLookup.h"

// A plain walk over the children, independent of the tree's own lookup that tests check.
TDeviceNode *NodeAt(const TDeviceTree &tree, const QStringList &texts)
{
    TDeviceNode *node = tree.FirstNode();
    for (const QString &text : texts) {
        TDeviceNode *found = nullptr;
        for (TDeviceNode *child = node ? node->FirstChild() : nullptr; child && !found;
             child = child->NextSibling()) {
            if (child->Text() == text)
                found = child;
        }
        node = found;
    }
    return node;
}

QStringList ChildTexts(const TDeviceNode *node)
{
    QStringList texts;
    for (const TDeviceNode *child = node ? node->FirstChild() : nullptr; child;
         child = child->NextSibling())
        texts.append(child->Text());
    return texts;
}
