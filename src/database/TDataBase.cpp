#include "database/TDataBase.h"

#include <stdexcept>

TDataBase::Builder::Builder(std::string timeText) : base_(new TDataBase) {
    base_->timeText_ = std::move(timeText);
}

std::unique_ptr<TDataBase> TDataBase::CreateFrom(std::string timeText,
                                                 const std::vector<std::string>& folders,
                                                 const std::vector<Count>& sizes,
                                                 std::vector<std::string> exclusions) {
    if (folders.size() != sizes.size())
        throw std::invalid_argument("folders and sizes differ in length");
    std::unique_ptr<TDataBase> base(new TDataBase);
    base->timeText_ = std::move(timeText);
    base->exclusions_ = std::move(exclusions);
    for (std::size_t i = 0; i < folders.size(); ++i)
        base->Append(folders[i], sizes[i]);
    return base;
}
