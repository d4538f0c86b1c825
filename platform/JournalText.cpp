/*
 * Turns UTF-16 text into escaped UTF-8 journal fields and back, and appends finished lines to a
 * file, so a caller escapes each field before joining them into a line.
 */
#include "platform/JournalText.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/SystemRoot.h"
#include "platform/WideString.h"

namespace zq {

std::string EscapeJournalField(std::u16string_view text)
{
    std::string out;
    for (char c : WideToUtf8(text)) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

std::u16string UnescapeJournalField(std::string_view field)
{
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // A backslash that ends the field has nothing to escape and is kept as it stands.
        if (field[i] != '\\' || i + 1 == field.size()) {
            out += field[i];
            continue;
        }
        const char next = field[++i];
        out += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    return Utf8ToWide(out);
}

bool AppendJournalLine(const std::filesystem::path& file, std::string line)
{
    line += '\n';
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, zq::kMachineFileMode);
    if (fd < 0)
        return false;
    ssize_t written = 0;
    // Only an interrupted write that stored nothing is repeated; a short write is not continued
    // but reported as false below.
    do
        written = ::write(fd, line.data(), line.size());
    while (written < 0 && errno == EINTR);
    ::close(fd);
    return written == static_cast<ssize_t>(line.size());
}

} // namespace zq
