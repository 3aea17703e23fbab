// The reader of other tools' scans (ncdu's and gdu's JSON exports, du's output): any bytes are
// no scan, a base of the drive, or a ScanFormatError or platform::FileError; a base read holds
// folders, the drive's root last, as a walk lists them.

#include <string>

#include "FuzzSupport.h"
#include "cli/ScanImport.h"
#include "database/TDataBase.h"
#include "platform/Platform.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::ScratchFolder scratch;
    const std::string file = scratch.Write("scan", fuzz::Text(data, size));
    // The seed corpus's scans are of the folder /r, read into drive r.
    const cli::ScanTarget target{'r', "/r", database::NameCase::AsTheyAre};
    try {
        const std::optional<cli::ReadScanResult> scan =
            cli::ReadForeignScan(file, target, std::nullopt);
        if (!scan)
            return 0;
        fuzz::Expect(scan->base != nullptr && scan->base->size() > 0, "a scan read as no folder");
        fuzz::Expect(scan->base->Folders()[scan->base->size() - 1] == "r:",
                     "a scan's last folder is not the drive's root");
    } catch (const cli::ScanFormatError&) {
    } catch (const platform::FileError&) {
    }
    return 0;
}
