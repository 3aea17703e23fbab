#pragma once
// The companion's questions over time: which folders grow fastest and when the drive is full,
// and one folder's bytes in every snapshot.

#include <cstdio>
#include <string>
#include <vector>

#include "cli/History.h"

// The lines of the companion's usage text for trend.
#define VARNHOLD_TREND_USAGE                                                                       \
    "  trend DRIVE [--days N] [--depth D] [--top K] [--json]\n"                                    \
    "                               the K (20) folders, at most D below the root, whose "          \
    "subtrees\n"                                                                                   \
    "                               grew fastest over the last N (30) days: bytes per day since\n" \
    "                               the last clean-up (a drop of more than half) and the "         \
    "growth;\n"                                                                                    \
    "                               the drive's free bytes and when it is full\n"                  \
    "  trend DRIVE --by-owner [--days N] [--top K] [--json]\n"                                     \
    "                               the owners whose bytes of the drive grew fastest\n"            \
    "  trend DRIVE FOLDER [--files] [--json]\n"                                                    \
    "                               the folder's own and subtree bytes in every snapshot; "        \
    "FOLDER\n"                                                                                     \
    "                               is a stored path (c:\\var\\log) or one on disk (/var/log);\n"  \
    "                               --files: under each snapshot, its kept files that changed\n"   \
    "                               since the one before\n"

#include "database/Measure.h"

namespace cli {

// trend DRIVE [--days N] [--depth D] [--top K] [--json] | trend DRIVE FOLDER [--json]
// The folders' growth is in `measure`: the drive's count, the one its baseline keeps.
void RunTrend(const Context& context, const CommandLine& line, const Sink& out, std::FILE* err,
              database::Measure measure = database::Measure::Length);

} // namespace cli
