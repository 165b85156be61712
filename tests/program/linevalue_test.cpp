#include "program/linevalue.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

using namespace kelvanta;

TEST(LineValue, KeepsNumbersTextsAndReferencesApart)
{
    EXPECT_FALSE(LineValue(-1) == LineValue("-1"));
    EXPECT_FALSE(LineValue(5) == LineValue("5"));
    EXPECT_FALSE(LineValue("") == LineValue(0));
    // A default value equals the number -1, the same value UpdateCurLine stores in fields a line
    // leaves out.
    EXPECT_TRUE(LineValue() == LineValue(-1.0));

    EXPECT_TRUE(LineValue("\\8005h").isReference());
    EXPECT_FALSE(LineValue("8005").isReference());
    EXPECT_TRUE(LineValue("").isEmptyText());

    bool ok = false;
    EXPECT_EQ(LineValue(" 2.5 ").toDouble(&ok), 2.5);
    EXPECT_TRUE(ok);
    EXPECT_EQ(LineValue("\\8005h").toDouble(&ok), 0);
    EXPECT_FALSE(ok);

    EXPECT_EQ(LineValue(-1).toText(), "-1");
    EXPECT_EQ(LineValue(2.5).toText(), "2.5");
    EXPECT_EQ(LineValue(1000000).toText(), "1000000");
    EXPECT_EQ(LineValue("0001").toText(), "0001");
}
