#include "model/DeviceTree.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace {

// Below this many children a parent is searched by a walk. Comparing a few dozen short texts
// takes about as long as hashing one, and an index costs some 1.5 KB: most devices have a few
// dozen sub-devices, and indexing each of them made a large map's tree a third larger.
constexpr int IndexedChildCount = 64;

// Taken numbers kept before the children are numbered afresh: a row is then found in a few
// steps, and numbering afresh costs a few rows' worth of work for each child taken.
bool TooManyTaken(std::size_t taken, std::size_t children)
{
    return taken > 64 && taken * taken > 4 * children;
}

int SubtreeSize(const TDeviceNode &node)
{
    int size = 0;
    std::vector<const TDeviceNode *> pending{&node};
    while (!pending.empty()) {
        const TDeviceNode *next = pending.back();
        pending.pop_back();
        ++size;
        for (int row = 0; row < next->ChildCount(); ++row)
            pending.push_back(next->Child(row));
    }
    return size;
}

} // namespace

TDeviceNode::~TDeviceNode()
{
    // Each node is destroyed only once its children were moved onto the stack, so no destructor
    // ever recurses.
    if (!FChildList)
        return;
    TChildren pending = std::move(FChildList->Nodes);
    while (!pending.empty()) {
        std::unique_ptr<TDeviceNode> node = std::move(pending.back());
        pending.pop_back();
        if (!node || !node->FChildList)
            continue;
        for (auto &child : node->FChildList->Nodes)
            if (child)
                pending.push_back(std::move(child));
        node->FChildList->Nodes.clear();
    }
}

int TDeviceNode::TChildList::RowOf(int number) const
{
    return number - int(std::lower_bound(Taken.begin(), Taken.end(), number) - Taken.begin());
}

int TDeviceNode::TChildList::NumberOf(int row) const
{
    // The child at row has as many taken numbers below it as there are taken numbers t at the
    // k-th place of Taken with t - k <= row; t - k grows along Taken.
    int below = 0;
    for (int step = int(std::bit_floor(Taken.size())); step > 0; step /= 2)
        if (below + step <= int(Taken.size()) &&
            Taken[size_t(below + step - 1)] - (below + step - 1) <= row)
            below += step;
    return row + below;
}

void TDeviceNode::TChildList::Renumber()
{
    if (Taken.empty())
        return;
    if (Index)
        Index->Renumber([this](int number) { return RowOf(number); });
    Nodes.erase(std::remove(Nodes.begin(), Nodes.end(), nullptr), Nodes.end());
    for (std::size_t row = 0; row < Nodes.size(); ++row)
        Nodes[row]->FNumber = int(row);
    Taken.clear();
}

int TDeviceNode::Row() const
{
    return FParent && FParent->FChildList ? FParent->FChildList->RowOf(FNumber) : FNumber;
}

TDeviceNode::TChildList &TDeviceNode::Children()
{
    if (!FChildList)
        FChildList = std::make_unique<TChildList>();
    return *FChildList;
}

TDeviceNode *TDeviceNode::FindChild(const QString &text)
{
    if (!FChildList)
        return nullptr;
    const auto textAt = [this](int number) -> const QString & { return NumberedText(number); };
    std::unique_ptr<TChildIndex> &index = FChildList->Index;
    if (!index && ChildCount() >= IndexedChildCount) {
        FChildList->Renumber();
        index = std::make_unique<TChildIndex>(ChildCount(), textAt);
    }
    if (index) {
        const int number = index->Find(text, textAt);
        return number < 0 ? nullptr : FChildList->Nodes[size_t(number)].get();
    }
    for (const auto &child : FChildList->Nodes)
        if (child && child->FText == text)
            return child.get();
    return nullptr;
}

void TDeviceNode::IndexRenamedChild(TDeviceNode *child, const QString &text)
{
    // A rename of every child in turn would otherwise rebuild the index for each one.
    TChildIndex *index = Index();
    if (index &&
        !index->Rename(child->FNumber, child->FText, text,
                       [this](int number) -> const QString & { return NumberedText(number); }))
        DropIndex();
}

void TDeviceNode::IndexAddedChild(TDeviceNode *child)
{
    // An appended child is the first with its text only when no earlier one carries it.
    if (TChildIndex *index = Index())
        index->Append(child->FText, child->FNumber,
                      [this](int number) -> const QString & { return NumberedText(number); });
}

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
    return ChildCount() == 0 ? nullptr : Child(0);
}

TDeviceNode *TDeviceNode::NextSibling() const
{
    if (!FParent)
        return nullptr;
    const int next = Row() + 1;
    return next < FParent->ChildCount() ? FParent->Child(next) : nullptr;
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

TDeviceNode *TDeviceTree::AddChild(TDeviceNode *parent, QStringView text)
{
    TDeviceNode *owner = ParentOrRoot(parent);
    const int row = owner->ChildCount();
    if (Announcing())
        FObserver->BeforeInsert(parent, row);
    auto node = std::make_unique<TDeviceNode>();
    node->FText = FTexts.Pack(text);
    node->FParent = owner;
    TDeviceNode *added = node.get();
    TDeviceNode::TChildList &children = owner->Children();
    node->FNumber = int(children.Nodes.size());
    children.Nodes.push_back(std::move(node));
    owner->IndexAddedChild(added);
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
    TakeChild(owner, row).reset();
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
    std::unique_ptr<TDeviceNode> moving = TakeChild(owner, row);
    moving->FParent = destination;
    TDeviceNode::TChildList &children = destination->Children();
    moving->FNumber = int(children.Nodes.size());
    children.Nodes.push_back(std::move(moving));
    destination->IndexAddedChild(node);
    if (Announcing())
        FObserver->AfterMove();
}

void TDeviceTree::MoveTo(TDeviceNode *node, TDeviceNode *newParent, int row)
{
    for (TDeviceNode *p = newParent; p; p = p->Parent())
        if (p == node)
            return;
    TDeviceNode *owner = node->FParent;
    TDeviceNode *destination = ParentOrRoot(newParent);
    const int sourceRow = node->Row();
    const int lastRow = destination->ChildCount() - (owner == destination ? 1 : 0);
    row = std::clamp(row, 0, lastRow);
    if (owner == destination && row == sourceRow)
        return;
    // Qt counts the destination among the rows before the move.
    const int qtRow = owner == destination && row > sourceRow ? row + 1 : row;
    if (Announcing())
        FObserver->BeforeMove(PublicParent(node), sourceRow, newParent, qtRow);
    PutChild(destination, row, TakeChild(owner, sourceRow));
    if (Announcing())
        FObserver->AfterMove();
}

std::unique_ptr<TDeviceNode> TDeviceTree::Take(TDeviceNode *node)
{
    TDeviceNode *owner = node->FParent;
    const int row = node->Row();
    if (Announcing())
        FObserver->BeforeRemove(PublicParent(node), row);
    FCount -= SubtreeSize(*node);
    std::unique_ptr<TDeviceNode> taken = TakeChild(owner, row);
    taken->FParent = nullptr;
    if (Announcing())
        FObserver->AfterRemove();
    return taken;
}

void TDeviceTree::Insert(TDeviceNode *parent, int row, std::unique_ptr<TDeviceNode> node)
{
    TDeviceNode *owner = ParentOrRoot(parent);
    row = std::clamp(row, 0, owner->ChildCount());
    if (Announcing())
        FObserver->BeforeInsert(parent, row);
    FCount += SubtreeSize(*node);
    PutChild(owner, row, std::move(node));
    if (Announcing())
        FObserver->AfterInsert();
}

void TDeviceTree::PutChild(TDeviceNode *owner, int row, std::unique_ptr<TDeviceNode> node)
{
    TDeviceNode *put = node.get();
    put->FParent = owner;
    TDeviceNode::TChildList &children = owner->Children();
    // Appended, the child takes the next place and the index takes it in; put before others,
    // the children are numbered afresh and the index is built again when needed.
    if (row == children.Count()) {
        put->FNumber = int(children.Nodes.size());
        children.Nodes.push_back(std::move(node));
        owner->IndexAddedChild(put);
        return;
    }
    owner->DropIndex();
    children.Renumber();
    children.Nodes.insert(children.Nodes.begin() + row, std::move(node));
    for (std::size_t i = std::size_t(row); i < children.Nodes.size(); ++i)
        children.Nodes[i]->FNumber = int(i);
}

std::unique_ptr<TDeviceNode> TDeviceTree::TakeChild(TDeviceNode *owner, int row)
{
    TDeviceNode::TChildList &children = owner->Children();
    const int number = children.NumberOf(row);
    std::unique_ptr<TDeviceNode> taken = std::move(children.Nodes[size_t(number)]);
    // A script moves thousands of one server's devices away: the index follows each removal
    // rather than being built anew by the next lookup.
    if (TChildIndex *index = owner->Index(); index && !index->Remove(number, taken->FText))
        owner->DropIndex();
    children.Taken.insert(std::upper_bound(children.Taken.begin(), children.Taken.end(), number),
                          number);
    // Empty places at the end are given up at once.
    while (!children.Nodes.empty() && !children.Nodes.back()) {
        children.Nodes.pop_back();
        children.Taken.pop_back();
    }
    if (TooManyTaken(children.Taken.size(), children.Nodes.size()))
        children.Renumber();
    return taken;
}

void TDeviceTree::SetText(TDeviceNode *node, const QString &text)
{
    node->FParent->IndexRenamedChild(node, text);
    node->FText = text;
    if (Announcing())
        FObserver->TextChanged(node);
}

void TDeviceTree::Clear()
{
    BeginUpdate();
    FRoot->FChildList.reset();
    FTexts.Release();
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
    TDeviceNode *child = tree.ParentOrRoot(parent)->FindChild(text);
    if (child && cache)
        cache->insert({parent, text}, child);
    return child;
}

namespace {

// Calls visit(element) for each element of a device path ("DA~[srv1{...}]~Pult1") in turn: an
// empty element inside the path is visited, an empty last one is not.
template <typename TVisit> void ForEachElement(QStringView path, TVisit &&visit)
{
    while (!path.isEmpty()) {
        const qsizetype tilde = path.indexOf(u'~');
        visit(tilde < 0 ? path : path.first(tilde));
        path = tilde < 0 ? QStringView() : path.sliced(tilde + 1);
    }
}

// The first child of parent carrying text, added when there is none.
TDeviceNode *ChildCarrying(TDeviceTree &tree, TDeviceNode *parent, const QString &text,
                           TChildLookupCache *cache)
{
    TDeviceNode *node = FindChildNode(tree, parent, text, cache);
    return node ? node : tree.AddChild(parent, text);
}

} // namespace

void AddDevicePath(TDeviceTree &tree, TDeviceNode *parent, QStringView path,
                   TChildLookupCache *cache)
{
    ForEachElement(path, [&](QStringView element) {
        parent = ChildCarrying(tree, parent, element.toString(), cache);
    });
}

void TDevicePathBuilder::Add(QStringView path)
{
    TDeviceNode *parent = nullptr;
    size_t level = 0;
    ForEachElement(path, [&](QStringView element) {
        // The same element under the same parent as in the last path: the same node, the first
        // child carrying that text, which a lookup would find again.
        if (level < FLast.size() && FLast[level]->Text() == element) {
            parent = FLast[level++];
            return;
        }
        if (level < FLast.size())
            FLast.resize(level);
        parent = ChildCarrying(FTree, parent, element.toString(), nullptr);
        if (FLast.size() == level && level < RememberedLevels)
            FLast.push_back(parent);
        ++level;
    });
}

void BuildDeviceTree(TDeviceTree &tree, const QStringList &devicePaths)
{
    const TDeviceTreeUpdate batch(tree);
    TDevicePathBuilder builder(tree);
    for (const QString &path : devicePaths)
        builder.Add(path);
}
