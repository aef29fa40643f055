// gen_texts <outdir>: checks the three scroll texts and writes them as Windows-1252 memo files.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/texts/ScrollTexts.h"

namespace {

bool WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    return static_cast<bool>(file);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_texts <outdir>\n");
        return 2;
    }
    struct TMemo {
        const char* FileName;
        qv::TMemoLines Lines;
        std::vector<std::string> (*Check)(qv::TMemoLines);
    };
    const TMemo memos[] = {
        {"MainScrollerMemo.txt", qv::MainScrollerLines(), qv::CheckMainScroller},
        {"URLScrollerMemo.txt", qv::URLScrollerLines(), qv::CheckURLScroller},
        {"GreetingsScrollerMemo.txt", qv::GreetingsScrollerLines(), qv::CheckGreetingsScroller},
    };

    // A text that is off by one character would only show as a wrong strip or scroller at run time,
    // so nothing is written unless all three are exact.
    size_t problems = 0;
    for (const TMemo& memo : memos) {
        for (const std::string& problem : memo.Check(memo.Lines)) {
            std::fprintf(stderr, "gen_texts: %s\n", problem.c_str());
            ++problems;
        }
    }
    if (problems > 0) {
        std::fprintf(stderr, "gen_texts: %zu problem(s), no file written\n", problems);
        return 1;
    }

    const std::filesystem::path outDir = argv[1];
    std::error_code error;
    std::filesystem::create_directories(outDir, error);
    for (const TMemo& memo : memos) {
        const std::filesystem::path path = outDir / memo.FileName;
        if (!WriteFile(path, qv::JoinMemoLines(memo.Lines))) {
            std::fprintf(stderr, "gen_texts: cannot write %s\n", path.string().c_str());
            return 1;
        }
    }
    return 0;
}
