/*
 * Checks the shared variable-name table: default names, lookup by hex key, and fallback to the key
 * when a name is cleared. Also checks that every default is unique and non-empty, and that a key
 * past the table throws. Each test calls InitVariableNames first because the table is shared and
 * an earlier test may have changed it.
 */
#include "link/variablenames.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

using namespace kelvanta;

TEST(VariableNames, DefaultsAndLookups)
{
    InitVariableNames();
    EXPECT_EQ(GetVariableName("800Ch"), "Count1");
    EXPECT_EQ(GetVariableName("800Dh"), "Count2");
    EXPECT_EQ(GetVariableName("800Eh"), "Count3");
    EXPECT_EQ(GetVariableName("8010h"), "Var17");
    // A key with a leading backslash still resolves, here to index 0.
    EXPECT_EQ(GetVariableName("\\8000h"), "Dist1");
    EXPECT_EQ(GetVariableName("803Fh"), "Var64");
    EXPECT_EQ(GetVariableIndex("800Fh"), 15);
    EXPECT_EQ(VariableKey(5), "8005h");
    EXPECT_EQ(VariableKey(63), "803Fh");

    // Index 20 is key 8014h (0x14 = 20); an empty name makes the lookup return the key itself.
    VariableNames()[20] = QString();
    EXPECT_EQ(GetVariableName("8014h"), "8014h");
    InitVariableNames();
    EXPECT_EQ(GetVariableName("8014h"), "Var21");
}

// A name has to tell its variable apart: no two defaults are alike.
TEST(VariableNames, DefaultNamesAreUnique)
{
    InitVariableNames();
    const QStringList& names = VariableNames();
    ASSERT_EQ(names.size(), VariableCount);
    for (int i = 0; i < names.size(); ++i) {
        EXPECT_FALSE(names[i].isEmpty()) << i;
        EXPECT_EQ(names.indexOf(names[i]), i) << names[i].toStdString() << " named twice";
    }
}

TEST(VariableNames, IndexOutsideTheTableIsAnError)
{
    InitVariableNames();
    // 8040h is index 64, one past the last key 803Fh (index 63).
    EXPECT_THROW(GetVariableName("8040h"), std::out_of_range);
}
