// The atomic writer's buffering and failure handling, the same on every system; the file of
// each system opens, writes, commits and discards.

#include "platform/AtomicFileWriter.h"
#include "platform/Platform.h"

namespace platform {

void AtomicFileWriter::Write(std::string_view text) {
    if (buffer_.size() + text.size() > kBufferSize)
        Flush();
    buffer_.append(text);
}

void AtomicFileWriter::Flush() {
    std::size_t done = 0;
    while (done < buffer_.size()) {
        const int fault = faults_ != nullptr ? faults_->BeforeWrite(written_) : 0;
        if (fault != 0)
            Fail(fault);
        const std::size_t put = WriteSome(buffer_.data() + done, buffer_.size() - done);
        done += put;
        written_ += put;
    }
    buffer_.clear();
}

void AtomicFileWriter::Fail(int error) {
    Fail(FileFailure("write", target_, error));
}

void AtomicFileWriter::Fail(const std::string& message) {
    Discard();
    throw FileError(message);
}

} // namespace platform
