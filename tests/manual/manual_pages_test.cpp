// The manual pages against the programs themselves: every option and environment variable a
// program's --help names is in its page, and the page carries the version --version prints.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "ProjectVersion.h"
#include "support/ProgramRun.h"

namespace {

using loadprobe::testing::runProgram;

struct Program {
    const char* name;
    const char* path;
};

const Program kPrograms[] = {
    {"loadprobe", LOADPROBE},
    {"loadprobe-cli", LOADPROBE_CLI},
    {"loadscope", LOADSCOPE},
    {"loadscope-cli", LOADSCOPE_CLI},
};

// The page as a reader sees its words: roff's minus and backslash escapes undone.
std::string pageText(const std::string& name) {
    std::ifstream file(std::string(MANUAL_DIR) + "/" + name + ".1");
    std::stringstream roff;
    roff << file.rdbuf();
    std::string text = std::regex_replace(roff.str(), std::regex(R"(\\-)"), "-");
    return std::regex_replace(text, std::regex(R"(\\e)"), "\\");
}

// Long options (--time) and environment variables (LOADPROBE_VERBOSE) named in a text.
std::set<std::string> namesIn(const std::string& text) {
    static const std::regex name(R"(--[a-z][a-z-]*|\b[A-Z][A-Z0-9]*_[A-Z0-9_]+\b)");
    std::set<std::string> names;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), name);
         it != std::sregex_iterator(); ++it) {
        names.insert(it->str());
    }
    return names;
}

// Whole names only: --plot is not found inside --plot-scaling.
bool mentions(const std::string& page, const std::string& name) {
    const std::regex whole("(^|[^A-Za-z0-9_-])" + name + "($|[^A-Za-z0-9_-])");
    return std::regex_search(page, whole);
}

void PrintTo(const Program& program, std::ostream* out) {
    *out << program.name;
}

class ManualPage : public ::testing::TestWithParam<Program> {};

TEST_P(ManualPage, NamesEveryOptionAndVariableOfTheHelp) {
    const Program program = GetParam();
    const auto help = runProgram(program.path, {"--help"});
    ASSERT_EQ(help.status, 0) << help.err;
    const std::set<std::string> names = namesIn(help.out);
    ASSERT_FALSE(names.empty());
    const std::string page = pageText(program.name);
    ASSERT_FALSE(page.empty()) << "no manual page for " << program.name;
    for (const std::string& name : names) {
        EXPECT_TRUE(mentions(page, name)) << "the manual page lacks " << name;
    }
    // The help and the version are options of every program, whether its --help says so or not.
    EXPECT_TRUE(mentions(page, "--help"));
    EXPECT_TRUE(mentions(page, "--version"));
}

TEST_P(ManualPage, CarriesTheVersionTheProgramPrints) {
    const Program program = GetParam();
    const auto version = runProgram(program.path, {"--version"});
    ASSERT_EQ(version.status, 0) << version.err;
    const std::string expected = std::string(program.name) + " " + project::kVersion;
    EXPECT_EQ(version.out.substr(0, version.out.find_first_of(" \n", expected.size())), expected);

    const std::string page = pageText(program.name);
    const std::string header = page.substr(0, page.find('\n'));
    EXPECT_NE(header.find(std::string("\"loadprobe ") + project::kVersion + "\""),
              std::string::npos)
        << header;
    EXPECT_NE(page.find(std::string(".SH NAME\n") + program.name + " - "), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Programs, ManualPage, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<Program>& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace
