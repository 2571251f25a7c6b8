#pragma once

#include "model/ChildIndex.h"
#include "model/PackedTexts.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <memory>
#include <vector>

class TDeviceNode;
class TDeviceTree;

// Remembers, for one build, which child of a parent (nullptr for the top level) carries a text.
// The tree's own index of each parent's children makes it unnecessary; lookups still honour it.
using TChildLookupCache = QHash<std::pair<const TDeviceNode *, QString>, TDeviceNode *>;

// The device tree: level 0 the protocol node (DA), level 1 an OPC server ([host{...}]),
// level 2 a device, deeper levels sub-devices. Children stay in the order they were added;
// the tree never sorts itself.

class TDeviceNode {
public:
    TDeviceNode() = default;
    // Frees the subtree with an explicit stack: a map line may nest millions of elements.
    ~TDeviceNode();
    TDeviceNode(const TDeviceNode &) = delete;
    TDeviceNode &operator=(const TDeviceNode &) = delete;

    const QString &Text() const { return FText; }
    // None (nullptr) for a top-level node.
    TDeviceNode *Parent() const;
    // Number of ancestors: 0 for a top-level node.
    int Level() const;
    int ChildCount() const { return FChildList ? FChildList->Count() : 0; }
    TDeviceNode *Child(int row) const
    {
        return FChildList->Nodes[size_t(FChildList->NumberOf(row))].get();
    }
    TDeviceNode *FirstChild() const;
    TDeviceNode *NextSibling() const;
    // Position among the parent's children (among the top-level nodes for a top-level node).
    int Row() const;

private:
    friend class TDeviceTree;
    friend TDeviceNode *FindChildNode(const TDeviceTree &, TDeviceNode *, const QString &,
                                      TChildLookupCache *);

    using TChildren = std::vector<std::unique_ptr<TDeviceNode>>;
    // A parent's children and the index of their texts. Leaves, most nodes of a large tree,
    // carry none.
    //
    // Each child carries a number, its place in Nodes: its row when the children were last
    // numbered, or, for a child appended since, the next place after all given. Taking a child
    // out leaves its place empty rather than moving the ones after it (a script moves thousands
    // of a server's devices away, one at a time): its number goes into Taken, and a child's row
    // is its number less the taken numbers below it. The children are numbered afresh once Taken
    // grows past a bound, or a child is put among them. The index of the texts holds numbers too.
    struct TChildList {
        TChildren Nodes;
        std::unique_ptr<TChildIndex> Index;
        std::vector<int> Taken; // ascending: the empty places in Nodes

        int Count() const { return int(Nodes.size() - Taken.size()); }
        int RowOf(int number) const;
        int NumberOf(int row) const;
        // Closes the empty places: every child's number becomes its row, in the index too.
        void Renumber();
    };
    // The children, their list made on first use.
    TChildList &Children();
    TChildIndex *Index() const { return FChildList ? FChildList->Index.get() : nullptr; }
    // The text of the child with that number.
    const QString &NumberedText(int number) const
    {
        return FChildList->Nodes[size_t(number)]->FText;
    }

    // The first child carrying text, through the index of the children's texts.
    TDeviceNode *FindChild(const QString &text);
    // The index maps each text to the first child carrying it. It is kept only for parents with
    // many children: built on the first lookup, extended as children are appended, dropped when
    // a child leaves or changes its text (the next lookup builds it again).
    void IndexAddedChild(TDeviceNode *child);
    void DropIndex()
    {
        if (FChildList)
            FChildList->Index.reset();
    }
    // Keeps the index right for the child about to carry text, or drops it.
    void IndexRenamedChild(TDeviceNode *child, const QString &text);

    QString FText;
    TDeviceNode *FParent = nullptr;         // the tree's hidden root for top-level nodes
    int FNumber = 0;                        // see TChildList
    std::unique_ptr<TChildList> FChildList; // none until the node has a child
};

// Told before and after every change of a TDeviceTree, in the shape Qt's item models announce
// changes. `parent` is nullptr for the top level.
class IDeviceTreeObserver {
public:
    virtual ~IDeviceTreeObserver() = default;
    virtual void BeforeInsert(TDeviceNode *parent, int row) = 0;
    virtual void AfterInsert() = 0;
    virtual void BeforeRemove(TDeviceNode *parent, int row) = 0;
    virtual void AfterRemove() = 0;
    // The node at sourceRow under sourceParent becomes the last child of destParent
    // (destRow is destParent's child count before the move).
    virtual void BeforeMove(TDeviceNode *sourceParent, int sourceRow, TDeviceNode *destParent,
                            int destRow) = 0;
    virtual void AfterMove() = 0;
    virtual void TextChanged(TDeviceNode *node) = 0;
    // A batch of changes (Clear, a whole build) is announced as one reset.
    virtual void BeforeReset() = 0;
    virtual void AfterReset() = 0;
};

class TDeviceTree {
public:
    TDeviceTree();
    ~TDeviceTree();
    TDeviceTree(const TDeviceTree &) = delete;
    TDeviceTree &operator=(const TDeviceTree &) = delete;

    void SetObserver(IDeviceTreeObserver *observer) { FObserver = observer; }

    // First top-level node, or nullptr when the tree is empty.
    TDeviceNode *FirstNode() const;
    int TopLevelCount() const;
    TDeviceNode *TopLevel(int row) const;
    // Number of nodes at all levels.
    int Count() const { return FCount; }

    // Adds a node as the last child of parent (as the last top-level node when parent is
    // nullptr) and returns it. Its text is packed with the texts of the nodes added before it.
    TDeviceNode *AddChild(TDeviceNode *parent, QStringView text);
    // Deletes the node with its whole subtree.
    void Delete(TDeviceNode *node);
    // Makes the node, with its subtree, the last child of newParent.
    void MoveTo(TDeviceNode *node, TDeviceNode *newParent);
    // Makes the node, with its subtree, child `row` of newParent (the row it has after the move).
    void MoveTo(TDeviceNode *node, TDeviceNode *newParent, int row);
    // Takes the node, with its subtree, out of the tree and hands it over: an undo keeps it to
    // put it back with Insert, so that every pointer to its nodes stays good.
    std::unique_ptr<TDeviceNode> Take(TDeviceNode *node);
    // Puts a taken node back as child `row` of parent (the top level for nullptr).
    void Insert(TDeviceNode *parent, int row, std::unique_ptr<TDeviceNode> node);
    void SetText(TDeviceNode *node, const QString &text);
    void Clear();

    // Suspends per-change notifications: the observer sees one reset for the whole batch.
    // Calls nest.
    void BeginUpdate();
    void EndUpdate();

private:
    friend TDeviceNode *FindChildNode(const TDeviceTree &, TDeviceNode *, const QString &,
                                      TChildLookupCache *);
    TDeviceNode *ParentOrRoot(TDeviceNode *parent) const;
    // Takes the child at row out of owner.
    std::unique_ptr<TDeviceNode> TakeChild(TDeviceNode *owner, int row);
    // Puts node in as child `row` of owner, numbering the children afresh unless it is the last.
    void PutChild(TDeviceNode *owner, int row, std::unique_ptr<TDeviceNode> node);
    TDeviceNode *PublicParent(TDeviceNode *node) const;
    // Per-change notifications go out only outside a batch.
    bool Announcing() const;

    std::unique_ptr<TDeviceNode> FRoot; // hidden: its children are the top-level nodes
    TPackedTexts FTexts;
    IDeviceTreeObserver *FObserver = nullptr;
    int FUpdateDepth = 0;
    int FCount = 0;
};

// Holds one batch of changes of a tree open while it lives (BeginUpdate .. EndUpdate).
class TDeviceTreeUpdate {
public:
    explicit TDeviceTreeUpdate(TDeviceTree &tree) : FTree(tree) { FTree.BeginUpdate(); }
    ~TDeviceTreeUpdate() { FTree.EndUpdate(); }
    TDeviceTreeUpdate(const TDeviceTreeUpdate &) = delete;
    TDeviceTreeUpdate &operator=(const TDeviceTreeUpdate &) = delete;

private:
    TDeviceTree &FTree;
};

// The first child of parent (the first top-level node when parent is nullptr) whose text equals
// text exactly, letter case included; nullptr when there is none. Parents with many children are
// searched through a hash index of their children's texts, so a lookup takes constant time
// whatever the number of siblings. With a cache, a node found is entered in it, and later
// lookups give that same node.
TDeviceNode *FindChildNode(const TDeviceTree &tree, TDeviceNode *parent, const QString &text,
                           TChildLookupCache *cache = nullptr);

// Adds the elements of a device path ("DA~[srv1{...}]~Pult1") below parent, one level each,
// reusing the children that already carry an element's text. An empty element inside the path
// gives a node with the empty text; an empty last element gives none.
void AddDevicePath(TDeviceTree &tree, TDeviceNode *parent, QStringView path,
                   TChildLookupCache *cache = nullptr);

// Adds device paths one after another below the top level, as AddDevicePath does, while the
// tree changes in no other way: the leading elements a path shares with the one added before
// take that path's nodes without a lookup. Paths in collated order share most of theirs.
class TDevicePathBuilder {
public:
    explicit TDevicePathBuilder(TDeviceTree &tree) : FTree(tree) {}
    void Add(QStringView path);

private:
    // Deeper elements are looked up: a real path has a handful, a hostile one millions.
    static constexpr size_t RememberedLevels = 32;
    TDeviceTree &FTree;
    std::vector<TDeviceNode *> FLast; // the nodes of the leading elements of the path added last
};

// Builds the tree from device paths ("DA~[srv1{...}]~Pult1~Line2"), in list order. Nodes
// already in the tree stay; paths whose leading elements match them extend them. The observer
// sees the whole build as one reset.
void BuildDeviceTree(TDeviceTree &tree, const QStringList &devicePaths);
