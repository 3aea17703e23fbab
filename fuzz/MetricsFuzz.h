#pragma once
// A drive's reading for the targets of the metrics file.

#include "cli/Monitoring.h"

namespace fuzz {

// A reading whose labels need every escape the format has.
inline cli::DriveReading ReadingOf(char drive) {
    cli::DriveReading reading;
    reading.drive = drive;
    reading.walkEnded = 1714571100;
    reading.walkSeconds = 12.5;
    reading.bytes = 7 << 20;
    reading.space = {1 << 30, 1 << 29};
    reading.folders = 4;
    reading.unreadable = 1;
    reading.owners = {{"ann", 6 << 20}, {"odd \"name\"\\ with\nbreak", 1 << 20}};
    cli::Comparison comparison;
    comparison.baselineSaved = 1714484700;
    comparison.total = 4096;
    comparison.largest = {{"/home/ann", 8192}, {"/srv/\"quoted\" \\ and\nbreak", -4096}};
    comparison.changes = {8192, -4096};
    reading.comparison = comparison;
    return reading;
}

} // namespace fuzz
