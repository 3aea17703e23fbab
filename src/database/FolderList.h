#pragma once
// The folder paths of a base, stored compactly: all paths in one byte arena, indexed by their
// end offsets. A million folders cost one allocation pattern, not a million heap strings.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TFolderList {
public:
    [[nodiscard]] std::size_t size() const { return ends_.size(); }
    [[nodiscard]] bool empty() const { return ends_.empty(); }
    [[nodiscard]] std::string_view operator[](std::size_t i) const {
        const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
        return {bytes_.data() + begin, ends_[i] - begin};
    }
    void push_back(std::string_view path) {
        bytes_.append(path);
        ends_.push_back(bytes_.size());
    }
    void reserve(std::size_t folders, std::size_t bytes) {
        ends_.reserve(folders);
        bytes_.reserve(bytes);
    }
    [[nodiscard]] std::size_t ByteSize() const { return bytes_.size(); }

private:
    std::string bytes_;
    std::vector<std::size_t> ends_;
};
