// The sound server's client library is pointed past a home it cannot use, and left alone where
// the home is usable or the user named the server.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "sound/openal/LibraryMessages.h"
#include "support/SmallFileSystem.h"
#include "support/TempDir.h"

namespace loadprobe::sound::openal {
namespace {

using loadprobe::testing::SmallFileSystem;

// Sets the variables for one case and puts back what the process had.
class Variables {
public:
    // Saves each variable in the same order as kNames. An unset variable is saved as nullopt, so
    // it is later unset again rather than set to an empty value.
    Variables() {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    // saved_ is index-aligned with kNames, so each variable gets back its own value.
    ~Variables() {
        for (size_t i = 0; i < std::size(kNames); ++i) set(kNames[i], saved_[i]);
    }
    // A copy would restore the environment twice, the second time over whatever was changed in
    // between.
    Variables(const Variables&) = delete;
    Variables& operator=(const Variables&) = delete;

    // nullopt unsets the variable, while an empty string sets it to empty; the cases treat these
    // as different inputs. The 1 lets setenv overwrite an existing value.
    static void set(const char* name, const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
    static std::optional<std::string> get(const char* name) {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    }

private:
    static constexpr const char* kNames[] = {"HOME", "XDG_RUNTIME_DIR", "PULSE_SERVER"};
    std::vector<std::optional<std::string>> saved_;
};

class ServerClientHome : public loadprobe::testing::TempDirTest {};

TEST_F(ServerClientHome, OnlyAnUnusableHomeGetsTheServersNamed) {
    const SmallFileSystem readOnly("read-only", SmallFileSystem::Kind::ReadOnly);
    if (!readOnly.mounted()) GTEST_SKIP() << readOnly.reason();
    // The current directory serves as the writable home; the read-only mount serves as the
    // unusable one.
    const std::string writable = std::filesystem::current_path().string();
    const std::string unusable = std::filesystem::absolute(readOnly.path()).string();
    const std::string system = "unix:/var/run/pulse/native";
    struct Case {
        const char* name;
        std::optional<std::string> home;
        std::optional<std::string> runtime;
        std::optional<std::string> server;
        std::optional<std::string> expected;
    };
    // An expected value of nullopt means PULSE_SERVER must stay unset. With an unusable home and a
    // runtime folder, the runtime socket comes first and the system socket follows, separated by a
    // space; for "/run/user/7" that gives "unix:/run/user/7/pulse/native
    // unix:/var/run/pulse/native". A server the user named is left as it is.
    const Case cases[] = {
        {"writable home", writable, std::nullopt, std::nullopt, std::nullopt},
        {"writable home, runtime folder", writable, "/run/user/7", std::nullopt, std::nullopt},
        {"no home", std::nullopt, std::nullopt, std::nullopt, system},
        {"empty home", "", std::nullopt, std::nullopt, system},
        {"relative home", "home", std::nullopt, std::nullopt, system},
        {"missing home", writable + "/missing", std::nullopt, std::nullopt, system},
        {"read-only home", unusable, std::nullopt, std::nullopt, system},
        {"read-only home, runtime folder", unusable, "/run/user/7", std::nullopt,
         "unix:/run/user/7/pulse/native " + system},
        {"no home, empty runtime folder", std::nullopt, "", std::nullopt, system},
        {"the user's server", unusable, "/run/user/7", "tcp:sound.example", "tcp:sound.example"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh Variables for each case puts the environment back after it. All three variables
        // are set each time, so nothing carries over from the previous case.
        const Variables variables;
        Variables::set("HOME", c.home);
        Variables::set("XDG_RUNTIME_DIR", c.runtime);
        Variables::set("PULSE_SERVER", c.server);
        // Called only after all three variables are in place, because its decision depends on
        // them.
        keepServerClientHome();
        EXPECT_EQ(Variables::get("PULSE_SERVER"), c.expected);
    }
}

}  // namespace
}  // namespace loadprobe::sound::openal
