#include "model/DeviceTree.h"

#include <algorithm>

namespace {

int SubtreeSize(const TDeviceNode &node)
{
    int size = 1;
    for (int row = 0; row < node.ChildCount(); ++row)
        size += SubtreeSize(*node.Child(row));
    return size;
}

} // namespace

TDeviceNode *TDeviceNode::Parent() const
{
    // The hidden root is the only node without a parent of its own.
    return FParent && FParent->FParent ? FParent : nullptr;
}

int TDeviceNode::Level() const
{
    int level = 0;
    for (const TDeviceNode *p = Parent(); p; p = p->Parent())
        ++level;
    return level;
}

TDeviceNode *TDeviceNode::FirstChild() const
{
    return FChildren.empty() ? nullptr : FChildren.front().get();
}

TDeviceNode *TDeviceNode::NextSibling() const
{
    if (!FParent)
        return nullptr;
    const int next = Row() + 1;
    return next < FParent->ChildCount() ? FParent->Child(next) : nullptr;
}

int TDeviceNode::Row() const
{
    if (!FParent)
        return 0;
    const auto &siblings = FParent->FChildren;
    const auto it = std::find_if(siblings.begin(), siblings.end(),
                                 [this](const auto &child) { return child.get() == this; });
    return int(it - siblings.begin());
}

TDeviceTree::TDeviceTree() : FRoot(std::make_unique<TDeviceNode>()) {}

TDeviceTree::~TDeviceTree() = default;

TDeviceNode *TDeviceTree::FirstNode() const
{
    return FRoot->FirstChild();
}

int TDeviceTree::TopLevelCount() const
{
    return FRoot->ChildCount();
}

TDeviceNode *TDeviceTree::TopLevel(int row) const
{
    return FRoot->Child(row);
}

TDeviceNode *TDeviceTree::ParentOrRoot(TDeviceNode *parent) const
{
    return parent ? parent : FRoot.get();
}

TDeviceNode *TDeviceTree::PublicParent(TDeviceNode *node) const
{
    return node->Parent();
}

bool TDeviceTree::Announcing() const
{
    return FObserver && FUpdateDepth == 0;
}

TDeviceNode *TDeviceTree::AddChild(TDeviceNode *parent, const QString &text)
{
    TDeviceNode *owner = ParentOrRoot(parent);
    const int row = owner->ChildCount();
    if (Announcing())
        FObserver->BeforeInsert(parent, row);
    auto node = std::make_unique<TDeviceNode>();
    node->FText = text;
    node->FParent = owner;
    TDeviceNode *added = node.get();
    owner->FChildren.push_back(std::move(node));
    ++FCount;
    if (Announcing())
        FObserver->AfterInsert();
    return added;
}

void TDeviceTree::Delete(TDeviceNode *node)
{
    TDeviceNode *owner = node->FParent;
    const int row = node->Row();
    if (Announcing())
        FObserver->BeforeRemove(PublicParent(node), row);
    FCount -= SubtreeSize(*node);
    owner->FChildren.erase(owner->FChildren.begin() + row);
    if (Announcing())
        FObserver->AfterRemove();
}

void TDeviceTree::MoveTo(TDeviceNode *node, TDeviceNode *newParent)
{
    // A node cannot become a child of itself or of one of its descendants.
    for (TDeviceNode *p = newParent; p; p = p->Parent())
        if (p == node)
            return;
    TDeviceNode *owner = node->FParent;
    TDeviceNode *destination = ParentOrRoot(newParent);
    const int row = node->Row();
    if (owner == destination && row + 1 == owner->ChildCount())
        return; // already the last child there
    if (Announcing())
        FObserver->BeforeMove(PublicParent(node), row, newParent, destination->ChildCount());
    std::unique_ptr<TDeviceNode> moving = std::move(owner->FChildren[size_t(row)]);
    owner->FChildren.erase(owner->FChildren.begin() + row);
    moving->FParent = destination;
    destination->FChildren.push_back(std::move(moving));
    if (Announcing())
        FObserver->AfterMove();
}

void TDeviceTree::SetText(TDeviceNode *node, const QString &text)
{
    node->FText = text;
    if (Announcing())
        FObserver->TextChanged(node);
}

void TDeviceTree::Clear()
{
    BeginUpdate();
    FRoot->FChildren.clear();
    FCount = 0;
    EndUpdate();
}

void TDeviceTree::BeginUpdate()
{
    if (FUpdateDepth++ == 0 && FObserver)
        FObserver->BeforeReset();
}

void TDeviceTree::EndUpdate()
{
    if (--FUpdateDepth == 0 && FObserver)
        FObserver->AfterReset();
}

TDeviceNode *FindChildNode(const TDeviceTree &tree, TDeviceNode *parent, const QString &text,
                           TChildLookupCache *cache)
{
    if (cache) {
        const auto it = cache->constFind({parent, text});
        if (it != cache->constEnd())
            return it.value();
    }
    const int count = parent ? parent->ChildCount() : tree.TopLevelCount();
    for (int row = 0; row < count; ++row) {
        TDeviceNode *child = parent ? parent->Child(row) : tree.TopLevel(row);
        if (child->Text() == text) {
            if (cache)
                cache->insert({parent, text}, child);
            return child;
        }
    }
    return nullptr;
}

void AddDevicePath(TDeviceTree &tree, TDeviceNode *parent, QStringView path,
                   TChildLookupCache *cache)
{
    while (!path.isEmpty()) {
        const qsizetype tilde = path.indexOf(u'~');
        const QString head = (tilde < 0 ? path : path.first(tilde)).toString();
        path = tilde < 0 ? QStringView() : path.sliced(tilde + 1);
        TDeviceNode *node = FindChildNode(tree, parent, head, cache);
        if (!node)
            node = tree.AddChild(parent, head);
        parent = node;
    }
}

void BuildDeviceTree(TDeviceTree &tree, const QStringList &devicePaths)
{
    TChildLookupCache cache;
    struct TUpdateScope {
        TDeviceTree &Tree;
        explicit TUpdateScope(TDeviceTree &tree) : Tree(tree) { Tree.BeginUpdate(); }
        ~TUpdateScope() { Tree.EndUpdate(); }
    } scope(tree);
    for (const QString &path : devicePaths)
        AddDevicePath(tree, nullptr, path, &cache);
}
