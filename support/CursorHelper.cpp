#include "support/CursorHelper.h"

#include <QCursor>
#include <QGuiApplication>

namespace {

// The number in force and whether this program put an override cursor on Qt's stack for it.
TCursor CurrentCursor = crDefault;
bool OverrideInstalled = false;

Qt::CursorShape ShapeOf(TCursor cursor)
{
    switch (cursor) {
    case crHourGlass:
        return Qt::WaitCursor;
    case crSQLWait:
    case crAppStart:
        return Qt::BusyCursor;
    case -3:
        return Qt::CrossCursor;
    case -4:
        return Qt::IBeamCursor;
    case -21:
        return Qt::PointingHandCursor;
    case -1:
        return Qt::BlankCursor;
    default:
        return Qt::ArrowCursor;
    }
}

} // namespace

TCursor TScreenCursor::Get()
{
    return CurrentCursor;
}

void TScreenCursor::Set(TCursor cursor)
{
    CurrentCursor = cursor;
    if (cursor == crDefault) {
        if (OverrideInstalled)
            QGuiApplication::restoreOverrideCursor();
        OverrideInstalled = false;
        return;
    }
    // One override at most: later changes replace it rather than stacking, so restoring follows
    // the saved numbers and not Qt's stack order.
    if (OverrideInstalled) {
        QGuiApplication::changeOverrideCursor(QCursor(ShapeOf(cursor)));
    } else {
        QGuiApplication::setOverrideCursor(QCursor(ShapeOf(cursor)));
        OverrideInstalled = true;
    }
}

TCursorHelper::IInterface TCursorHelper::Change(TCursor aNewCursor)
{
    std::shared_ptr<TCursorHelper> guard(new TCursorHelper);
    guard->FOldCursor = TScreenCursor::Get();
    TScreenCursor::Set(aNewCursor);
    return guard;
}

TCursorHelper::~TCursorHelper()
{
    TScreenCursor::Set(FOldCursor);
}
