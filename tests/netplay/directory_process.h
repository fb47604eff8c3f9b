// test_directory in a process of its own, for the tests that run the
// program's directory code against it (native only).
#pragma once
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace qxtest {

// One test_directory process with the given options, ended with the test.
class DirectoryProcess {
 public:
    explicit DirectoryProcess(std::vector<std::string> args) {
        args.insert(args.begin(), {QX_TEST_DIRECTORY, "--port", "0"});
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        int out[2];
        EXPECT_EQ(pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        EXPECT_EQ(posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        FILE* in = fdopen(out[0], "r");
        unsigned port = 0;
        EXPECT_EQ(std::fscanf(in, "port %u", &port), 1);
        fclose(in);
        address = "127.0.0.1:" + std::to_string(port);
    }
    ~DirectoryProcess() {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    std::string address;

 private:
    pid_t pid_ = -1;
};

}  // namespace qxtest
