#pragma once

#include <QFlags>
#include <QRect>
#include <QSize>
#include <vector>

class QWidget;

enum class TAnchor { Left = 1, Top = 2, Right = 4, Bottom = 8 };
Q_DECLARE_FLAGS(TAnchors, TAnchor)
Q_DECLARE_OPERATORS_FOR_FLAGS(TAnchors)

// Places controls by their designed rectangle and anchors as the window's client area changes:
// an edge anchored to its side keeps its distance from it; a control anchored to both sides of
// an axis stretches; one anchored to neither keeps its place relative to the centre.
class TAnchorLayout {
public:
    explicit TAnchorLayout(QSize designedClient) : FDesigned(designedClient) {}

    // An auto-sized control (a label) is never narrower than its text, so a face wider than the
    // designed one does not cut its text off.
    void Add(QWidget *control, QRect designed, TAnchors anchors, bool autoWidth = false);
    void Apply(QSize client) const;

    // The rectangle a control designed at `designed` gets in a client area of size `client`.
    static QRect Place(QRect designed, TAnchors anchors, QSize designedClient, QSize client);

private:
    struct TItem {
        QWidget *Control;
        QRect Designed;
        TAnchors Anchors;
        bool AutoWidth;
    };
    void Apply(const TItem &item, QSize client) const;

    QSize FDesigned;
    std::vector<TItem> FItems;
};
