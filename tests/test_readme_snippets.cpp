// The README's C snippets compile as printed, warning-free, against the
// installed header: a complete program as it is, a fragment inside a
// function of its own with its #include lines ahead of it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "fixture.h"

namespace {

const std::string kSource = std::string(LQRX_TEST_DATA) + "/../..";

struct Snippet {
    int line = 0;  // of the README, where its block begins
    std::string text;
};

// The ```c blocks of a Markdown text.
std::vector<Snippet> CBlocks(const std::string& markdown) {
    std::vector<Snippet> blocks;
    std::istringstream in(markdown);
    std::string line;
    bool inside = false;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!inside && line == "```c") {
            inside = true;
            blocks.push_back({number, ""});
        } else if (inside && line.rfind("```", 0) == 0) {
            inside = false;
        } else if (inside) {
            blocks.back().text += line + "\n";
        }
    }
    return blocks;
}

// The snippet as a translation unit: a fragment's statements go into a
// function, its #include lines stay ahead of it.
std::string TranslationUnit(const Snippet& s) {
    if (s.text.find("int main(") != std::string::npos) return s.text;
    std::string head, body;
    std::istringstream in(s.text);
    std::string line;
    while (std::getline(in, line)) (line.rfind("#include", 0) == 0 ? head : body) += line + "\n";
    return head + "\nvoid readme_snippet(void) {\n" + body + "}\n";
}

TEST(ReadmeSnippets, EveryCSnippetCompilesWarningFreeWithWhatItIncludes) {
    const std::string readme = lqrxtest::ReadFile(kSource + "/README.md");
    ASSERT_FALSE(readme.empty());
    const std::vector<Snippet> snippets = CBlocks(readme);
    ASSERT_GE(snippets.size(), 5u);
    const std::string dir = lqrxtest::TempDir();
    for (const Snippet& s : snippets) {
        SCOPED_TRACE("README.md line " + std::to_string(s.line));
        const std::string file = dir + "/snippet_" + std::to_string(s.line) + ".c";
        lqrxtest::WriteFile(file, TranslationUnit(s));
        // No include of the snippet's may be missing: nothing is included
        // for it, and an undeclared function is an error.
        const std::string command = "cc -std=c11 -fsyntax-only -Wall -Wextra -Werror -I'" + kSource + "/include' -I'" +
                                    LQRX_GENERATED_INCLUDE_DIR + "' '" +
                                    file + "' > '" + file + ".log' 2>&1";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << TranslationUnit(s) << lqrxtest::ReadFile(file + ".log");
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

}  // namespace
