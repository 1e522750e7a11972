/*
 * Names a sun position after the first kTimeOfDayTable row, in table order, that it lies close to.
 */
#include "app/state/TimeOfDayTable.h"

#include <cmath>

namespace tl {

const TimeOfDayRow* matchingTimeOfDayRow(double altitude, double azimuth)
{
    for (const auto& row : kTimeOfDayTable) {
        // The comparisons are negated so that a NaN altitude fails every row. A NaN azimuth can
        // still match a row that accepts any azimuth.
        if (!(std::abs(altitude - row.altitude) < row.altitudeTolerance)) continue;
        if (!row.anyAzimuth && !(std::abs(azimuth - row.azimuth) < kTimeOfDayAzimuthTolerance)) continue;
        return &row;
    }
    return nullptr;
}

} // namespace tl
