// Building a base by walking a drive.

#include <optional>
#include <string>

#include "database/TDataBase.h"
#include "database/Walk.h"
#include "platform/Folder.h"
#include "platform/Platform.h"

std::unique_ptr<TDataBase> TDataBase::CreateScan(const std::string& root,
                                                 const std::string& hostFolder, unsigned threads) {
    std::unique_ptr<TDataBase> base(new TDataBase);
    // The moment is taken before the walk: the base describes the start of the scan.
    base->timeText_ = platform::DateTimeText(platform::LocalNow());
    platform::OpenFolder::RaiseHandleLimit();
    const database::EntrySink append = [&base](std::string_view path, std::uint64_t bytes) {
        base->Append(path, static_cast<Count>(bytes));
    };
    if (threads <= 1)
        database::WalkSerial(root, hostFolder, append);
    else
        database::WalkParallel(root, hostFolder, threads, append);
    return base;
}

std::unique_ptr<TDataBase> TDataBase::CreateScan(const std::string& root) {
    std::string lowered;
    database::LowerAsciiInto(lowered, root);
    std::optional<std::string> host;
    if (lowered.size() == 2 && lowered[1] == ':')
        host = platform::DriveRoot(platform::ProgramFolder(), lowered[0]);
    // A root that is no present drive cannot be listed: its one entry counts 0.
    return CreateScan(root, host.value_or(std::string()));
}
