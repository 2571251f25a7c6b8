#pragma once

#include "WorkflowFixture.h"

#include <map>

// A small plant loaded for editing: three servers, devices D1 beside D10, sub-devices, both tag
// forms and one reference to S1 under a class identifier the program does not write.
//
//   DA
//     [S1{...}]   D1 (Line1, Line2), D10, A_B
//     [S10{...}]  D1
//     [S2{...}]   Пульт1 (Линия)
class PlantTest : public WorkflowTest {
protected:
    void SetUp() override;

    static QStringList PlantMap();
    // PlantMap with some of its lines replaced.
    static QStringList PlantMapWith(const std::map<int, QString> &lines);
    static QByteArray PlantConfig();

    // Everything that must stay as it was after a refused or cancelled edit.
    void ExpectNothingChanged(const QString &mapTextBefore);
};
