#pragma once
// What the editor window tests share: the offscreen application, settings of a 1-inch
// actuator in inches, and an editor environment whose messages go to a scripted prompter and
// whose nested dialogs (the variable picker) are answered by the test.

#include "editors/editor_dialog.h"
#include "link/prompter.h"
#include "link/variablenames.h"
#include "setup/settings.h"
#include "shell/shellsupport.h"

#include <QDialog>
#include <gtest/gtest.h>

namespace kelvanta::test {

struct EditorFixture : ::testing::Test {
    ScriptedPrompter prompter;
    // Runs a nested modal dialog; the default rejects it.
    std::function<int(QDialog&)> nested = [](QDialog&) { return int(QDialog::Rejected); };

    EditorFixture()
    {
        app();
        Settings s;
        s.BoreIndex = 0;
        ScriptedPrompter quiet;
        Bore_Select(s, quiet, QStringLiteral("Kelvan.ini"));
        s.chooseTimeUnit(0);
        s.DefaultSpeed = 10;
        s.DefaultAccelTime = 100;
        s.DefaultDecelTime = 100;
        s.HoldingTorque = 55;
        s.GainKP = 20;
        s.GainKI = 2;
        s.GainKV = 4;
        s.GainKT = 60;
        settings() = s;
        InitVariableNames();
        EditorEnvironment& env = editorEnvironment();
        env = EditorEnvironment{};
        env.prompter = &prompter;
        env.exec = [this](QDialog& d) { return nested(d); };
    }
    ~EditorFixture() override { editorEnvironment() = EditorEnvironment{}; }
};

}  // namespace kelvanta::test
