// The link date on Windows against the executable file itself: the time stamp of its PE file
// header, read here from the bytes on disk.
#include "support/LinkDate.h"

#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(LinkDateTest, IsTheDateOfTheExecutablesPeHeader)
{
    QFile file(QCoreApplication::applicationFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray head = file.read(4096);
    // The DOS header names where the PE header starts; its file header holds the stamp after
    // the signature "PE\0\0", the machine and the number of sections.
    ASSERT_GE(head.size(), 0x40);
    std::uint32_t peStart = 0;
    std::memcpy(&peStart, head.constData() + 0x3C, sizeof(peStart));
    ASSERT_LE(qsizetype(peStart) + 12, head.size());
    ASSERT_EQ(head.mid(qsizetype(peStart), 4), QByteArray("PE\0\0", 4));
    std::uint32_t stamp = 0;
    std::memcpy(&stamp, head.constData() + peStart + 8, sizeof(stamp));
    EXPECT_NE(stamp, 0u) << "the linker wrote no time stamp";
    EXPECT_EQ(GetLinkDate(), FormatLinkDate(stamp));
}

} // namespace
