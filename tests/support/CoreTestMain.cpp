#include <QCoreApplication>

#include <gtest/gtest.h>

// Core tests need an event loop for QCoro tasks and queued results, but no GUI.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
