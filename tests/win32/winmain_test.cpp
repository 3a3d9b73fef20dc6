// The start-up code: main calls WinMain with the module handle, no previous instance, the
// command line and SW_SHOWDEFAULT, and WinMain's result is the exit code.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

TEST(WinMain, GetsTheStartUpArgumentsAndGivesTheExitCode) {
    std::string command = ORV_BINARY_DIR "/bin/win32_winmain_probe first second";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[256] = {};
    ASSERT_NE(fgets(line, sizeof line, pipe), nullptr);
    int status = pclose(pipe);
    EXPECT_STREQ(line, "1 1 10 [first second]\n");
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
}

TEST(WinMain, WideEntryPointGetsTheCommandLineAsCodePoints) {
    // "ü" and "€" as UTF-8 on the command line.
    std::string command = ORV_BINARY_DIR "/bin/win32_wwinmain_probe a\xc3\xbc \xe2\x82\xac";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[256] = {};
    ASSERT_NE(fgets(line, sizeof line, pipe), nullptr);
    int status = pclose(pipe);
    EXPECT_STREQ(line, "1 1 10 [61 fc 20 20ac]\n");
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 9);
}
