#include "CliRunner.h"

#include <gtest/gtest.h>

#include <iostream>

// The test program takes the path of the quendrel-cli to run.
int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " PATH-TO-quendrel-cli [gtest options]\n";
        return 2;
    }
    quendrel::cli_test::SetCliPath(argv[1]);
    return RUN_ALL_TESTS();
}
