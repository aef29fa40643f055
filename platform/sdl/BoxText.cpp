// Breaking a message box's text into lines of a width.
#include "platform/sdl/BoxText.h"

namespace qv {
namespace {

bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The byte offset after the first `count` code points of the text (its size when it has fewer).
size_t OffsetAfter(std::string_view text, size_t count) {
    size_t at = 0;
    for (size_t n = 0; n < count && at < text.size(); ++n) {
        ++at;
        while (at < text.size() && IsContinuationByte(text[at]))
            ++at;
    }
    return at;
}

void WrapLine(std::string_view line, size_t columns, std::string& out) {
    for (;;) {
        const size_t fits = OffsetAfter(line, columns);
        if (fits >= line.size()) {
            out += line;
            return;
        }
        size_t cut = 0, resume = 0;
        const size_t blank = line[fits] == ' ' ? fits : line.rfind(' ', fits - 1);
        if (blank != std::string_view::npos && blank > 0) {
            cut = blank;
            while (cut > 0 && line[cut - 1] == ' ')
                --cut;
            resume = line.find_first_not_of(' ', blank);
        } else {
            const size_t slash = line.find_last_of("/\\", fits - 1); // a POSIX or a Windows path
            cut = resume = slash != std::string_view::npos && slash > 0 ? slash + 1 : fits;
        }
        out += line.substr(0, cut);
        if (resume == std::string_view::npos || resume >= line.size()) return; // only blanks were left
        out += '\n';
        line.remove_prefix(resume);
    }
}

} // namespace

std::string WrapBoxText(std::string_view text, size_t columns) {
    if (columns == 0) columns = 1;
    std::string out;
    for (;;) {
        const size_t end = text.find('\n');
        WrapLine(text.substr(0, end), columns, out);
        if (end == std::string_view::npos) return out;
        out += '\n';
        text.remove_prefix(end + 1);
    }
}

} // namespace qv
