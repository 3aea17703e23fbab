/*
 * Builds bases without a walk: the Builder fills a private base entry by entry and hands it over
 * on Finish, and CreateFrom fills one from two parallel vectors.
 */
#include "database/TDataBase.h"

#include <stdexcept>

TDataBase::Builder::Builder(std::string timeText, database::Measure measure)
    : base_(new TDataBase) {
    base_->timeText_ = std::move(timeText);
    base_->measure_ = measure;
}

// The base's own measure stays file lengths, so disk room is its other count.
TDataBase::Builder::Builder(std::string timeText, bool withDisk) : Builder(std::move(timeText)) {
    base_->holdsOther_ = withDisk;
}

bool TDataBase::UseMeasure(database::Measure measure) {
    if (measure == measure_)
        return true;
    if (!holdsOther_)
        return false;
    // A swap keeps both sets: a walked base switched to disk room then reads disk counts through
    // Sizes(), and switching back restores the lengths.
    std::swap(sizes_, otherSizes_);
    measure_ = measure;
    return true;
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
