#pragma once

#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

namespace zb::test {

// One application for a whole test program, on Qt's offscreen platform: menus and dialogs need no display. A
// program registers it once: testing::AddGlobalTestEnvironment(new QtEnvironment).
class QtEnvironment final : public testing::Environment
{
public:
    void SetUp() override
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        m_app = std::make_unique<QApplication>(m_argc, m_argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    int m_argc = 1;
    char m_name[10] = "zb-tests";
    char* m_argv[2] = { m_name, nullptr };
    std::unique_ptr<QApplication> m_app;
};

} // namespace zb::test
