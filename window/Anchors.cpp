/*
 * Works out control geometry one axis at a time and joins the two results into a rectangle. Adding
 * a control places it at once for the designed client size, and each later Apply starts again from
 * the stored designed rectangle, so rounding never builds up over many resizes. Controls are held
 * as plain pointers and must outlive their use here.
 */
#include "window/Anchors.h"

#include <QWidget>

namespace {

// One axis: start and length of the control, with the near/far anchors of that axis.
std::pair<int, int> PlaceAxis(int start, int length, bool nearAnchor, bool farAnchor,
                              int designedExtent, int extent)
{
    const int grow = extent - designedExtent;
    // From extent 400 to 500, a control at 10 of length 380 becomes 480 long; at extent 10 the sum
    // is -10 and is held at 0.
    if (nearAnchor && farAnchor)
        return {start, std::max(0, length + grow)};
    if (farAnchor)
        return {start + grow, length};
    if (nearAnchor)
        return {start, length};
    // Neither: the control's centre keeps its share of the extent.
    const double centre = (start + length / 2.0) * extent / std::max(1, designedExtent);
    // With start 100, length 50 and the extent going from 400 to 800, the centre moves from 125 to
    // 250, so the control starts at 225.
    return {int(centre - length / 2.0), length};
}

} // namespace

void TAnchorLayout::Add(QWidget *control, QRect designed, TAnchors anchors, bool autoWidth)
{
    FItems.push_back({control, designed, anchors, autoWidth});
    Apply(FItems.back(), FDesigned);
}

void TAnchorLayout::Apply(QSize client) const
{
    for (const TItem &item : FItems)
        Apply(item, client);
}

void TAnchorLayout::Apply(const TItem &item, QSize client) const
{
    QRect placed = Place(item.Designed, item.Anchors, FDesigned, client);
    // Widening keeps the left edge, so the extra width goes to the right.
    if (item.AutoWidth)
        placed.setWidth(std::max(placed.width(), item.Control->sizeHint().width()));
    item.Control->setGeometry(placed);
}

QRect TAnchorLayout::Place(QRect designed, TAnchors anchors, QSize designedClient, QSize client)
{
    const auto [left, width] =
        PlaceAxis(designed.left(), designed.width(), anchors.testFlag(TAnchor::Left),
                  anchors.testFlag(TAnchor::Right), designedClient.width(), client.width());
    const auto [top, height] =
        PlaceAxis(designed.top(), designed.height(), anchors.testFlag(TAnchor::Top),
                  anchors.testFlag(TAnchor::Bottom), designedClient.height(), client.height());
    return QRect(left, top, width, height);
}
