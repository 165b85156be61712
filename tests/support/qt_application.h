#pragma once
// A QCoreApplication for the whole test executable, made on the main thread before the first
// test (serial ports and cross-thread calls need one).
#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>

namespace kelvanta::testing {

class ApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!QCoreApplication::instance())
            m_app = std::make_unique<QCoreApplication>(m_argc, m_argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    int m_argc = 1;
    char m_name[8] = "tests";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QCoreApplication> m_app;
};

inline ::testing::Environment* const applicationEnvironment =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

}  // namespace kelvanta::testing
