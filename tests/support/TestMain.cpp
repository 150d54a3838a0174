// The main of every test program without widgets.
#include "RunAllTests.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    return quillon::test::runAllTests();
}
