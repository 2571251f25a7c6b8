// The tag helper on one line: the scan's fast device path equals the one the helper builds from
// its elements, the server identity collapses the same after an expansion, and CutBefore keeps
// every character.

#include "FuzzSupport.h"
#include "model/DevicePaths.h"
#include "model/OPCTagHelper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString line = QString::fromUtf8(Bytes(data, size));
    const QList<QStringView> tags = TagsOfLine(line);
    const QStringView tag = tags.isEmpty() ? QStringView() : tags.first();

    TOPCTagHelper helper;
    helper.Init(tag.toString());
    FUZZ_CHECK(DevicePathOf(tag) == helper.GetDeviceConc2());
    FUZZ_CHECK(helper.HiLevel() != 1); // a server element is kept only with a device after it
    if (helper.HiLevel() >= 2) {
        FUZZ_CHECK(helper.GetDeviceConc(false).startsWith(helper.GetDeviceConc(true)));
        FUZZ_CHECK(helper.GetController() == helper.Get(2));
    }
    FUZZ_CHECK(helper.Get(-1).isEmpty() && helper.Get(helper.HiLevel() + 1).isEmpty());
    FUZZ_CHECK(helper.ChannelNumber() >= 0);

    FUZZ_CHECK(CollapseServerId(ExpandServerId(line)) == CollapseServerId(line));

    // Cut at the line's first character pair: the parts and the delimiter give the line back.
    if (line.size() >= 2) {
        const QString delimiter = line.mid(line.size() / 2, 2);
        QString rest = line;
        const QString before = CutBefore(rest, delimiter);
        if (before.size() == line.size())
            FUZZ_CHECK(before == line && rest.isEmpty());
        else
            FUZZ_CHECK(before + delimiter + rest == line);
    }
    return 0;
}
